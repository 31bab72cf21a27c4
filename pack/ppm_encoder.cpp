/*
 * The PPM encoder drives the shared model core with the range encoder. Every character, command
 * and raw byte goes through Model.CodeSymbol. StartBlock writes its header bytes directly into the
 * same vector before the range coder starts appending there. A block needs StartBlock, then any of
 * the Encode calls, then EndBlock or EndEntry, which flush the coder. EscapeChar and NeedReset
 * persist across blocks until NonSolidStart.
 */
#include "pack/ppm_encoder.hpp"

#include "unpack/ppm_model_core_impl.hpp"

// Generates the model core's members for the encoding side in this unit.
template class PpmModelCore<RangeEncoder>;

int PpmEncoder::OrderCode(int order) {
  // Order codes fill the header's five bits (0..31); the first code that maps to order is used.
  for (int code = 0; code < 32; code++) {
    if (ppm::OrderFromCode(code) == order) return code;
  }
  return -1;
}

int PpmEncoder::NearestOrder(int order) {
  // Orders above kMaxOrder are skipped, and anything not expressible falls back to 2.
  for (int o = order; o > 2; o--) {
    if (o <= ppm::kMaxOrder && OrderCode(o) >= 0) return o;
  }
  return 2;
}

bool PpmEncoder::StartBlock(std::vector<uint8_t>* out, const PpmBlockOptions& options) {
  bool reset = options.Reset || NeedReset || !Model.HasModel();
  int code = OrderCode(options.Order);
  // Order and memory matter only when the model starts, since only then are they written. Both
  // checks return before any byte is pushed, so a false result leaves out untouched.
  if (reset && (code < 1 || options.MemoryMiB < 1 || options.MemoryMiB > 256)) return false;
  if (options.NewEscape > 255) return false;
  uint8_t flags = ppm::kFlagPpm;
  if (reset) flags |= ppm::kFlagReset | static_cast<uint8_t>(code);
  if (options.NewEscape >= 0) flags |= ppm::kFlagNewEscape;
  out->push_back(flags);
  // Memory is stored minus one: 256 MiB becomes 255.
  if (reset) out->push_back(static_cast<uint8_t>(options.MemoryMiB - 1));
  if (options.NewEscape >= 0) {
    out->push_back(static_cast<uint8_t>(options.NewEscape));
    EscapeChar = options.NewEscape;
  }
  Model.Rc.Start(out);
  if (reset) {
    Model.StartModel(static_cast<uint32_t>(options.MemoryMiB), options.Order);
    NeedReset = false;
  }
  return true;
}

void PpmEncoder::EncodeBytes(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    Model.CodeSymbol(data[i]);
    // A data byte equal to the escape character is followed by the escape-byte command, so the
    // decoder reads it as data rather than as the start of a command.
    if (data[i] == EscapeChar) Model.CodeSymbol(ppm::kCommandEscapeByte);
  }
}

bool PpmEncoder::EncodeMatch(uint32_t distance, uint32_t length) {
  if (distance == 1 && length >= ppm::kRunMinLength && length <= ppm::kRunMaxLength) {
    EncodeCommand(ppm::kCommandRun);
    Model.CodeSymbol(static_cast<int>(length - ppm::kRunMinLength));
    return true;
  }
  if (distance >= ppm::kCopyMinDistance && distance <= ppm::kCopyMaxDistance &&
      length >= ppm::kCopyMinLength && length <= ppm::kCopyMaxLength) {
    // The copy distance is stored minus its minimum as three symbols, high byte first, then the
    // length minus its minimum.
    uint32_t d = distance - ppm::kCopyMinDistance;
    EncodeCommand(ppm::kCommandCopy);
    Model.CodeSymbol(static_cast<int>((d >> 16) & 0xFF));
    Model.CodeSymbol(static_cast<int>((d >> 8) & 0xFF));
    Model.CodeSymbol(static_cast<int>(d & 0xFF));
    Model.CodeSymbol(static_cast<int>(length - ppm::kCopyMinLength));
    return true;
  }
  return false;
}

void PpmEncoder::EncodeCommand(uint8_t command) {
  Model.CodeSymbol(EscapeChar);
  Model.CodeSymbol(command);
}

void PpmEncoder::Finish(uint8_t command) {
  EncodeCommand(command);
  // Flushing after the command completes the block's bytes before an LZ block or the next entry
  // follows.
  Model.Rc.Flush();
}

void PpmEncoder::EndBlock() {
  Finish(ppm::kCommandNewTables);
}

void PpmEncoder::EndEntry() {
  Finish(ppm::kCommandEndEntry);
}

bool PpmEncoder::EncodeBlock(std::vector<uint8_t>* out, const uint8_t* data, size_t size,
                             const PpmBlockOptions& options, bool lastInEntry) {
  if (!StartBlock(out, options)) return false;
  EncodeBytes(data, size);
  if (lastInEntry) {
    EndEntry();
  } else {
    EndBlock();
  }
  return true;
}

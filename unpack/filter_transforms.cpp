// Native inverse filter transforms. Each works on machine memory with its
// input at address 0; the split transforms (delta, RGB, audio, text case) write
// their output right after the input. Loop bounds that come from registers are
// clamped so that no index can leave the memory, whatever the registers hold.
#include "unpack/filter_transforms.hpp"

const StandardFilter kStandardFilters[kStandardFilterCount] = {
    {FilterKind::X86Calls, 53, 0xAD576887u}, {FilterKind::X86CallsJumps, 57, 0x3CD7E57Eu},
    {FilterKind::Ia64, 120, 0x3769893Fu},    {FilterKind::Delta, 29, 0x0E06077Du},
    {FilterKind::Rgb, 149, 0x1C2C5DC8u},     {FilterKind::Audio, 216, 0xBC85E701u},
    {FilterKind::TextCase, 40, 0x46B9C560u},
};

const uint8_t kIa64SlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

FilterKind FindStandardFilter(uint32_t codeLength, uint32_t crc) {
  for (const StandardFilter& f : kStandardFilters) {
    if (f.CodeLength == codeLength && f.Crc == crc) return f.Kind;
  }
  return FilterKind::None;
}

const StandardFilter* StandardFilterOf(FilterKind kind) {
  for (const StandardFilter& f : kStandardFilters) {
    if (f.Kind == kind) return &f;
  }
  return nullptr;
}

void X86Decode(uint8_t* data, uint32_t size, uint32_t offset, bool jumpsToo) {
  if (size >= kFilterMaxInPlaceBlock || int32_t(size) < 4) return;
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  for (uint32_t pos = 0; pos + 4 < size;) {
    uint8_t b = data[pos++];
    if (b != 0xE8 && b != second) continue;
    StoreLe32(data + pos, X86DecodeOperand(LoadLe32(data + pos), pos + offset));
    pos += 4;
  }
}

void Ia64Decode(uint8_t* data, uint32_t size, uint32_t offset) {
  Ia64ForEachBranch(data, size, offset, [](uint8_t* bundle, uint32_t bit, uint32_t off) {
    Ia64SetBits(bundle, bit, 20, (Ia64GetBits(bundle, bit, 20) - off) & 0xFFFFF);
  });
}

void DeltaDecode(uint8_t* memory, uint32_t size, uint32_t channels) {
  if (size >= kFilterMaxSplitBlock) return;
  uint8_t* dest = memory + size;
  uint32_t k = 0;
  // Channels at or past the size have no bytes.
  uint32_t used = channels < size ? channels : size;
  for (uint32_t j = 0; j < used; ++j) {
    uint8_t prev = 0;
    for (uint64_t i = j; i < size; i += channels) {
      prev = uint8_t(prev - memory[k++]);
      dest[i] = prev;
    }
  }
}

void RgbDecode(uint8_t* memory, uint32_t size, uint32_t width, int32_t posR) {
  if (size >= kFilterMaxSplitBlock || posR < 0) return;
  uint8_t* dest = memory + size;
  const int64_t w = int64_t(int32_t(width));
  uint32_t k = 0;
  for (uint32_t j = 0; j < 3; ++j) {
    uint32_t prev = 0;
    for (uint32_t i = j; i < size; i += 3) {
      uint32_t predicted = prev;
      int64_t upper = int64_t(i) - w;
      if (upper >= 3) {
        // Masked: a hostile width must not lead outside the memory.
        uint32_t up = memory[(size + uint32_t(upper)) & kFilterMemoryMask];
        uint32_t ul = memory[(size + uint32_t(upper) - 3) & kFilterMemoryMask];
        predicted = RgbPredict(prev, up, ul);
      }
      prev = (predicted - memory[k++]) & 0xFF;
      dest[i] = uint8_t(prev);
    }
  }
  for (int64_t i = posR; i < int64_t(size) - 2; i += 3) {
    uint8_t g = dest[i + 1];
    dest[i] = uint8_t(dest[i] + g);
    dest[i + 2] = uint8_t(dest[i + 2] + g);
  }
}

void AudioDecode(uint8_t* memory, uint32_t size, uint32_t channels) {
  if (size >= kFilterMaxSplitBlock) return;
  uint8_t* dest = memory + size;
  uint32_t k = 0;
  uint32_t used = channels < size ? channels : size;
  for (uint32_t j = 0; j < used; ++j) {
    AudioPredictor predictor;
    for (uint64_t i = j; i < size; i += channels) {
      uint32_t p = predictor.Predict();
      uint32_t b = memory[k++];
      uint32_t out = (p - b) & 0xFF;
      dest[i] = uint8_t(out);
      predictor.Update(out, b);
    }
  }
}

uint32_t TextCaseDecode(uint8_t* memory, uint32_t size) {
  uint32_t s = 0, d = size;
  while (s < size) {
    uint8_t b = memory[s++];
    if (b == 2) {
      b = memory[s++];
      if (b != 2) b = uint8_t(b - 32);
    }
    memory[d++] = b;
  }
  return d - size;
}

void RunNativeFilter(FilterKind kind, uint8_t* memory, const FilterRegisters& regs) {
  const uint32_t size = regs.R[4];
  uint8_t* global = memory + kFilterGlobalAddress;
  switch (kind) {
    case FilterKind::X86Calls:
    case FilterKind::X86CallsJumps:
      X86Decode(memory, size, regs.R[6], kind == FilterKind::X86CallsJumps);
      break;
    case FilterKind::Ia64:
      Ia64Decode(memory, size, regs.R[6]);
      break;
    case FilterKind::Delta:
      StoreLe32(global + kGlobalOutputPos, size);
      DeltaDecode(memory, size, regs.R[0]);
      break;
    case FilterKind::Rgb:
      StoreLe32(global + kGlobalOutputPos, size);
      RgbDecode(memory, size, regs.R[0] - 3, int32_t(regs.R[1]));
      break;
    case FilterKind::Audio:
      StoreLe32(global + kGlobalOutputPos, size);
      AudioDecode(memory, size, regs.R[0]);
      break;
    case FilterKind::TextCase:
      if (size < kFilterMaxSplitBlock) {
        uint32_t out = TextCaseDecode(memory, size);
        StoreLe32(global + kGlobalOutputSize, out);
        StoreLe32(global + kGlobalOutputPos, size);
      }
      break;
    case FilterKind::None:
      break;
  }
}

/*
 * Turns a filter spec into the bytes of one record. It keeps a table of the programs sent so far,
 * the slot used last and each slot's last block length, so fields already known from earlier
 * records are left out. MakeRecord finds or adds the slot by comparing code bytes, sets a flag bit
 * in first for each field it writes and writes the fields through FilterBitWriter. Frame then puts
 * the flags and the body length in front. Each record depends on the state left by the one before,
 * so records must be made in the order they are emitted.
 */
#include "pack/filter_record_writer.hpp"

#include "pack/filter_bit_writer.hpp"
#include "pack/filter_programs.hpp"

void FilterRecordWriter::Reset() {
  slots_.clear();
  lastSlot_ = 0;
}

std::vector<uint8_t> FilterRecordWriter::Frame(uint8_t first, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  size_t n = body.size();
  first &= 0xF8;
  // The length goes in the low three bits of first. Example: n 4 gives first | 3, and n 10 gives
  // first | 6 followed by the byte 3. Longer bodies use first | 7 and two bytes, high byte first.
  if (n >= 1 && n <= 6) {
    out.push_back(uint8_t(first | (n - 1)));
  } else if (n >= 7 && n <= 262) {
    out.push_back(uint8_t(first | 6));
    out.push_back(uint8_t(n - 7));
  } else {
    out.push_back(uint8_t(first | 7));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> FilterRecordWriter::MakeRecord(const FilterRecordSpec& spec) {
  const std::vector<uint8_t>& code = spec.Code.empty() ? StandardProgramCode(spec.Kind) : spec.Code;
  uint32_t index = uint32_t(slots_.size());
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].Code == code) {
      index = i;
      break;
    }
  }
  const bool isNew = index == slots_.size();
  if (isNew) slots_.push_back(Slot{code, 0});
  Slot& slot = slots_[index];

  FilterBitWriter w;
  uint8_t first = 0;
  // The slot number, as index + 1, is sent only for a new program or when it differs from the slot
  // used last.
  if (isNew || index != lastSlot_) {
    first |= 0x80;
    w.WriteNumber(index + 1);
  }
  lastSlot_ = index;
  // Flag 0x40 marks a start of 258 or more, which is then sent less 258.
  if (spec.Start >= 258) {
    first |= 0x40;
    w.WriteNumber(spec.Start - 258);
  } else {
    w.WriteNumber(spec.Start);
  }
  if (isNew || slot.KnownLength != spec.BlockLength) {
    first |= 0x20;
    w.WriteNumber(spec.BlockLength);
  }
  slot.KnownLength = spec.BlockLength;
  if (spec.RegisterMask & 0x7F) {
    first |= 0x10;
    w.WriteBits(spec.RegisterMask & 0x7F, 7);
    for (int i = 0; i < 7; ++i) {
      if (spec.RegisterMask & (1u << i)) w.WriteNumber(spec.Registers[i]);
    }
  }
  if (isNew) {
    w.WriteNumber(uint32_t(code.size()));
    for (uint8_t b : code) w.WriteByte(b);
  }
  if (!spec.GlobalData.empty()) {
    first |= 0x08;
    w.WriteNumber(uint32_t(spec.GlobalData.size()));
    for (uint8_t b : spec.GlobalData) w.WriteByte(b);
  }
  std::vector<uint8_t> body = w.Bytes();
  // An empty body would take the three-byte form with length 0. A single zero byte keeps it in the
  // one-byte form.
  if (body.empty()) body.push_back(0);
  return Frame(first, body);
}

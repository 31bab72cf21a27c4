// Writes filter records and mirrors the decoder's slot table, LastSlot and
// known block lengths, so that each record is as short as the decoder's state
// allows. One writer per packed stream: Reset() at every non-solid entry start
// (the decoder drops all filters there); keep it across solid entries.
#pragma once
#include <cstdint>
#include <vector>

#include "unpack/filter_transforms.hpp"

struct FilterRecordSpec {
  FilterKind Kind = FilterKind::None;
  // Distance from the decoder's write position at the record to the block.
  uint32_t Start = 0;
  uint32_t BlockLength = 0;
  // Initial registers R0..R6 to send (bit i of RegisterMask).
  uint32_t RegisterMask = 0;
  uint32_t Registers[7] = {};
  // Extra global data (at most 0x1FC0 bytes).
  std::vector<uint8_t> GlobalData;
  // Byte code for a program of our own; empty for the standard program of Kind.
  std::vector<uint8_t> Code;
};

class FilterRecordWriter {
 public:
  void Reset();
  // The record as the decoder reads it after main symbol 257 (or escape + 3 in
  // a PPM block): `first`, the body length (0, 1 or 2 bytes), the body.
  std::vector<uint8_t> MakeRecord(const FilterRecordSpec& spec);
  // Frames a record body with a given `first` (its low three bits are set from
  // the body length).
  static std::vector<uint8_t> Frame(uint8_t first, const std::vector<uint8_t>& body);

 private:
  struct Slot {
    std::vector<uint8_t> Code;
    uint32_t KnownLength = 0;
  };
  std::vector<Slot> slots_;
  uint32_t lastSlot_ = 0;
};

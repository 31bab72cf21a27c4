// The packer's side of filters: finds blocks worth filtering, applies the
// forward transforms and makes the records that tell the decoder to undo them.
//
// Use by the LZ (or PPM) encoder of one packed stream:
//   FilterRecordWriter records;             // Reset() at each non-solid entry
//   auto blocks = DetectFilterBlocks(data, size);
//   FilteredStream fs = ApplyFilters(data, size, blocks, records);
//   // Encode fs.Data instead of data. Right before the byte fs.Data[r.At] of
//   // each record r, emit main symbol 257 and then the bytes of r.Bytes with
//   // 8 bits each (in a PPM block: the escape character, 3, then r.Bytes
//   // through the model). The decoder restores the original bytes.
// Every block starts at its record (start 0) and is shorter than the
// decoder's limits, so it is never deferred and is always complete at a flush.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/filter_record_writer.hpp"
#include "unpack/filter_transforms.hpp"

struct FilterBlock {
  FilterKind Kind = FilterKind::None;
  uint64_t Start = 0;  // offset in the entry's data
  uint32_t Length = 0;
  uint32_t Channels = 0;  // delta, audio: byte channels
  uint32_t Width = 0;     // RGB: byte distance to the pixel above
  uint32_t PosR = 0;      // RGB: offset of the first pixel in the block
};

// Blocks (sorted, not overlapping) for the file's content as its headers
// describe it: code sections of PE files (x86 calls and jumps, or IA-64),
// 24-bit BMP pixels (RGB; delta for rows that are not whole pixels), 32-bit
// BMP pixels (delta), PCM WAV samples (audio). All blocks of a file have the
// same kind and parameters.
std::vector<FilterBlock> FindFilterBlocks(const uint8_t* data, size_t size);

// The blocks worth filtering: FindFilterBlocks, then the way of filtering
// them that packs a sample of them smallest (ChooseFilterKind).
std::vector<FilterBlock> DetectFilterBlocks(const uint8_t* data, size_t size);

// Which filter pays depends on the content more than on its headers: speech
// from a synthesiser repeats whole waveforms, which a plain delta keeps for
// the LZ matches while the adaptive audio predictor breaks them; photographs
// gain from the RGB predictor, drawings with flat areas hardly at all; 64-bit
// code often packs better with calls (E8) alone. So the kind of the blocks is
// chosen by packing them each way at the fastest level: the x86 forms (E8, or
// E8 and E9), RGB or delta for bitmaps, audio or delta for sound, or no
// filter when the best saves less than 1% (code) or 5% (bitmaps, sound): a
// filter costs decoding time too. Four blocks spread over the data are packed
// first; for a bitmap or sound where they show a gain under 10%, the whole
// data is packed to decide. Returns the blocks with the chosen kind, or none.
std::vector<FilterBlock> ChooseFilterKind(const uint8_t* data,
                                          const std::vector<FilterBlock>& blocks);

struct FilteredStream {
  struct Record {
    uint64_t At = 0;  // position in Data where the block starts
    std::vector<uint8_t> Bytes;
  };
  std::vector<uint8_t> Data;
  std::vector<Record> Records;
};

// Replaces each block by its forward transform and makes its record. Blocks
// whose transform is not possible stay as they are (no record).
FilteredStream ApplyFilters(const uint8_t* data, size_t size,
                            const std::vector<FilterBlock>& blocks, FilterRecordWriter& records);

// The record fields for one block (registers as the native transform needs).
FilterRecordSpec RecordSpecFor(const FilterBlock& block);
// The forward transform of one block; out gets the bytes the decoder receives.
bool ForwardTransform(const FilterBlock& block, const uint8_t* original, std::vector<uint8_t>& out);

/*
 * Turns a file's chosen filter blocks into the byte stream the encoder packs plus one filter
 * record per filtered block. ApplyFilters walks the blocks in order, copying the gaps between them
 * unchanged, running ForwardTransform on each block and, when it succeeds, recording the spec from
 * RecordSpecFor at the filtered stream's position where the transformed bytes begin. Blocks that
 * overlap an earlier one, run past the data, are empty, are text case or fail to transform stay in
 * the stream as their original bytes.
 */
#include "pack/filter_encoder.hpp"

#include "pack/filter_forward.hpp"

// Start is 0 in the spec; only Delta, Audio and Rgb set registers, Rgb's first being the width
// plus 3, so a width of 300 gives 303.
FilterRecordSpec RecordSpecFor(const FilterBlock& block) {
  FilterRecordSpec spec;
  spec.Kind = block.Kind;
  spec.Start = 0;
  spec.BlockLength = block.Length;
  switch (block.Kind) {
    case FilterKind::Delta:
    case FilterKind::Audio:
      spec.RegisterMask = 1;
      spec.Registers[0] = block.Channels;
      break;
    case FilterKind::Rgb:
      spec.RegisterMask = 3;
      spec.Registers[0] = block.Width + 3;
      spec.Registers[1] = block.PosR;
      break;
    default:
      break;
  }
  return spec;
}

bool ForwardTransform(const FilterBlock& block, const uint8_t* original,
                      std::vector<uint8_t>& out) {
  const uint32_t n = block.Length;
  // The native transforms take the offset as the low 32 bits of the bytes
  // produced before the block.
  const uint32_t offset = uint32_t(block.Start);
  // The x86 and IA-64 transforms work in place on a copy of the block; the others write out
  // themselves; None returns false.
  switch (block.Kind) {
    case FilterKind::X86Calls:
    case FilterKind::X86CallsJumps:
      out.assign(original, original + n);
      return X86Encode(out.data(), n, offset, block.Kind == FilterKind::X86CallsJumps);
    case FilterKind::Ia64:
      out.assign(original, original + n);
      return Ia64Encode(out.data(), n, offset);
    case FilterKind::Delta:
      return DeltaEncode(original, n, block.Channels, out);
    case FilterKind::Rgb:
      return RgbEncode(original, n, block.Width, block.PosR, out);
    case FilterKind::Audio:
      return AudioEncode(original, n, block.Channels, out);
    case FilterKind::TextCase:
      return TextCaseEncode(original, n, out);
    case FilterKind::None:
      break;
  }
  return false;
}

FilteredStream ApplyFilters(const uint8_t* data, size_t size,
                            const std::vector<FilterBlock>& blocks, FilterRecordWriter& records) {
  FilteredStream fs;
  fs.Data.reserve(size);
  uint64_t pos = 0;
  std::vector<uint8_t> out;
  for (const FilterBlock& block : blocks) {
    // Blocks must come in ascending Start order: one starting before pos overlaps a block already
    // handled and is dropped.
    if (block.Start < pos || block.Start + block.Length > size || block.Length == 0) continue;
    fs.Data.insert(fs.Data.end(), data + pos, data + block.Start);
    pos = block.Start;
    // The text case filter changes the length, and the decoder's offset for
    // later blocks would then differ from Start: the packer does not use it
    // here.
    if (block.Kind == FilterKind::TextCase || !ForwardTransform(block, data + block.Start, out)) {
      // pos stays at block.Start, so the untransformed bytes are copied with the next gap or the
      // tail.
      continue;
    }
    FilterRecordSpec spec = RecordSpecFor(block);
    fs.Records.push_back({fs.Data.size(), records.MakeRecord(spec)});
    fs.Data.insert(fs.Data.end(), out.begin(), out.end());
    pos = block.Start + block.Length;
  }
  // The bytes after the last block transformed, or all of them when none was.
  fs.Data.insert(fs.Data.end(), data + pos, data + size);
  return fs;
}

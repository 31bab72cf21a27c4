// Chooses how to filter the blocks found in a file by packing a sample of
// them each way (see ChooseFilterKind in filter_encoder.hpp).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "pack/archive_writer.hpp"
#include "pack/filter_encoder.hpp"
#include "pack/lz_encoder.hpp"

namespace {

constexpr size_t kSampleBlocks = 4;
constexpr int kSampleLevel = 1;

bool IsCode(FilterKind kind) {
  return kind == FilterKind::X86Calls || kind == FilterKind::X86CallsJumps;
}

// The ways to filter a block found from the headers; the block's own kind
// first, FilterKind::None for no filter.
std::vector<FilterBlock> Variants(const FilterBlock& found) {
  std::vector<FilterBlock> out = {found};
  FilterBlock v = found;
  switch (found.Kind) {
    case FilterKind::X86CallsJumps:
      v.Kind = FilterKind::X86Calls;
      out.push_back(v);
      break;
    case FilterKind::Rgb:
      v.Kind = FilterKind::Delta;
      v.Channels = 3;
      v.Width = v.PosR = 0;
      out.push_back(v);
      break;
    case FilterKind::Audio:
      v.Kind = FilterKind::Delta;
      out.push_back(v);
      break;
    case FilterKind::Delta:
      break;
    default:
      return out;  // IA-64: the only choice
  }
  v.Kind = FilterKind::None;
  out.push_back(v);
  return out;
}

// The part of the unfiltered sample's packed size a filter must save to be
// used: the x86 transform costs little decoding time, the transforms of
// bitmaps and sound (a predictor per byte) much more, and where they gain
// little the plain data is mostly long matches, which decode fastest of all.
size_t Margin(FilterKind kind, size_t unfiltered) {
  return IsCode(kind) ? unfiltered / 100 : unfiltered / 20;
}

// The packed size of the sample blocks filtered as `variant` says. One
// encoder serves every variant (each packed as an entry of its own): setting
// one up costs more than packing a small sample.
size_t PackedSample(LzEncoder& encoder, const uint8_t* data, const std::vector<FilterBlock>& sample,
                    const FilterBlock& variant) {
  std::vector<uint8_t> bytes, out;
  for (FilterBlock block : sample) {
    const uint8_t* original = data + block.Start;
    const uint64_t start = block.Start;
    const uint32_t length = block.Length;
    block = variant;
    block.Start = start;
    block.Length = length;
    if (variant.Kind != FilterKind::None && ForwardTransform(block, original, out)) {
      bytes.insert(bytes.end(), out.begin(), out.end());
    } else {
      bytes.insert(bytes.end(), original, original + length);
    }
  }
  size_t offset = 0, packed = 0;
  encoder.EncodeEntry(
      VectorReader(bytes, offset), [&packed](const uint8_t*, size_t n) { packed += n; }, false);
  return packed;
}

struct Trial {
  size_t Best = 0;                 // index of the smallest filter
  size_t BestSize = SIZE_MAX;      // its packed size
  size_t NoneSize = SIZE_MAX - 1;  // without a filter (never smaller: no variant)
};

// Packs the sample blocks in every variant.
Trial Try(LzEncoder& encoder, const uint8_t* data, const std::vector<FilterBlock>& sample,
          const std::vector<FilterBlock>& variants) {
  Trial trial;
  for (size_t v = 0; v < variants.size(); ++v) {
    const size_t packed = PackedSample(encoder, data, sample, variants[v]);
    if (variants[v].Kind == FilterKind::None) {
      trial.NoneSize = packed;
    } else if (packed < trial.BestSize) {
      trial.Best = v;
      trial.BestSize = packed;
    }
  }
  return trial;
}

}  // namespace

std::vector<FilterBlock> ChooseFilterKind(const uint8_t* data,
                                          const std::vector<FilterBlock>& blocks) {
  if (blocks.empty()) return blocks;
  const std::vector<FilterBlock> variants = Variants(blocks[0]);
  if (variants.size() == 1) return blocks;

  // First a few blocks spread over the data. That tells the x86 forms apart
  // well enough, and a filter for a bitmap or sound that gains much (or
  // loses). Where it gains a little, the whole data decides: how much
  // depends on long matches across it (a drawing's repeated rows, a voice's
  // repeated sounds) that no small sample shows.
  std::vector<FilterBlock> sample;
  const size_t n = blocks.size(), k = n < kSampleBlocks ? n : kSampleBlocks;
  for (size_t i = 0; i < k; ++i) sample.push_back(blocks[k == 1 ? 0 : i * (n - 1) / (k - 1)]);
  LzEncoder encoder(kSampleLevel);
  Trial trial = Try(encoder, data, sample, variants);
  const size_t margin = Margin(variants[trial.Best].Kind, trial.NoneSize);
  if (!IsCode(variants[trial.Best].Kind) && sample.size() < n && trial.BestSize < trial.NoneSize &&
      trial.BestSize + 2 * margin > trial.NoneSize) {
    trial = Try(encoder, data, blocks, variants);
  }
  if (trial.BestSize + Margin(variants[trial.Best].Kind, trial.NoneSize) > trial.NoneSize) {
    return {};
  }
  const size_t best = trial.Best;

  std::vector<FilterBlock> chosen = blocks;
  for (FilterBlock& block : chosen) {
    const uint64_t start = block.Start;
    const uint32_t length = block.Length;
    block = variants[best];
    block.Start = start;
    block.Length = length;
  }
  return chosen;
}

std::vector<FilterBlock> DetectFilterBlocks(const uint8_t* data, size_t size) {
  return ChooseFilterKind(data, FindFilterBlocks(data, size));
}

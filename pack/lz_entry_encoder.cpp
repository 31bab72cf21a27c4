#include "pack/lz_entry_encoder.hpp"

#include <algorithm>

#include "pack/filter_encoder.hpp"

namespace {
int ClampLevel(int level) {
  return level < 1 ? 1 : level > 5 ? 5 : level;
}

// Serves bytes from a vector, then (when more is wanted) from the rest of
// the entry: from `rest` unless the vector held the whole entry or reading
// already failed.
EntryReader ChainedReader(const std::vector<uint8_t>& bytes, size_t& offset, bool atEnd,
                          bool failed, const EntryReader& rest) {
  return [head = VectorReader(bytes, offset), &bytes, &offset, atEnd, failed, &rest](
             uint8_t* buffer, size_t capacity) -> int64_t {
    if (offset < bytes.size()) return head(buffer, capacity);
    if (failed) return -1;
    if (atEnd) return 0;
    return rest(buffer, capacity);
  };
}

// The gain of the x86 transforms hardly depends on the code; that of the
// delta, RGB and audio transforms does (noise, flat areas, silence), so
// entries with those are packed both ways where the archive allows it.
bool DependsOnContent(const std::vector<FilterBlock>& blocks) {
  for (const FilterBlock& block : blocks) {
    if (block.Kind == FilterKind::Delta || block.Kind == FilterKind::Rgb ||
        block.Kind == FilterKind::Audio) {
      return true;
    }
  }
  return false;
}

}  // namespace

LzEntryEncoder::LzEntryEncoder(int level, bool solid, bool filters, const PpmUse& ppm)
    : level_(ClampLevel(level)), solid_(solid), filters_(filters), ppm_(ppm), encoder_(level_) {
  encoder_.UsePpm(ppm_);
}

std::unique_ptr<EntryEncoder> LzEntryEncoder::Clone() const {
  std::unique_ptr<LzEntryEncoder> clone(new LzEntryEncoder(level_, solid_, filters_, ppm_));
  clone->wholeEntryLimit_ = wholeEntryLimit_;
  clone->SetThreads(threads_);
  return std::unique_ptr<EntryEncoder>(std::move(clone));
}

void LzEntryEncoder::SetThreads(int threads) {
  threads_ = threads;
  encoder_.SetThreads(threads);
  if (trial_) trial_->SetThreads(threads);
}

uint8_t LzEntryEncoder::Method() const {
  return static_cast<uint8_t>(kMethodFastest + level_ - 1);
}

bool LzEntryEncoder::Encode(const EntryReader& read, const PackedSink& sink) {
  encoder_.SetProgress(progress_);
  bool continues = solid_ && started_;
  started_ = true;
  if (!continues) records_.Reset();  // the decoder drops all filters here
  if (!filters_) return encoder_.EncodeEntry(read, sink, continues);

  // Read up to one byte past the limit: that tells a whole entry from a
  // larger one, which is then streamed on from where this stopped. The reads
  // grow from a small first one, so that a small file costs little.
  std::vector<uint8_t> head;
  bool atEnd = false;
  bool failed = false;
  constexpr size_t kFirstChunk = size_t(4) << 10;
  constexpr size_t kChunk = size_t(1) << 20;
  while (head.size() <= wholeEntryLimit_) {
    const size_t old = head.size();
    const size_t chunk = std::min(kChunk, std::max(kFirstChunk, old));
    head.resize(old + std::min(chunk, wholeEntryLimit_ + 1 - old));
    const int64_t got = read(head.data() + old, head.size() - old);
    head.resize(old + static_cast<size_t>(got > 0 ? got : 0));
    if (got < 0) failed = true;
    if (got <= 0) {
      atEnd = got == 0;
      break;
    }
  }

  size_t offset = 0;
  std::vector<FilterBlock> blocks;
  if (atEnd) blocks = DetectFilterBlocks(head.data(), head.size());
  if (blocks.empty()) {
    return encoder_.EncodeEntry(ChainedReader(head, offset, atEnd, failed, read), sink, continues);
  }
  FilteredStream filtered = ApplyFilters(head.data(), head.size(), blocks, records_);
  std::vector<LzEncoder::FilterRecordAt> at;
  at.reserve(filtered.Records.size());
  for (FilteredStream::Record& record : filtered.Records) {
    at.push_back({record.At, std::move(record.Bytes)});
  }
  if (!solid_ && !at.empty() && DependsOnContent(blocks)) {
    return EncodeSmaller(head, filtered.Data, std::move(at), sink);
  }
  encoder_.SetFilterRecords(std::move(at));
  if (!filtered.Records.empty()) head = std::move(filtered.Data);
  return encoder_.EncodeEntry(ChainedReader(head, offset, true, false, read), sink, continues);
}

// Packs the entry both ways and keeps the smaller. Only for archives that
// are not solid: each entry there starts a fresh stream, so the encoder's
// state after this entry does not matter.
bool LzEntryEncoder::EncodeSmaller(const std::vector<uint8_t>& plain,
                                   const std::vector<uint8_t>& filtered,
                                   std::vector<LzEncoder::FilterRecordAt> records,
                                   const PackedSink& sink) {
  std::vector<uint8_t> withFilters, without;
  auto collect = [](std::vector<uint8_t>& to) {
    return [&to](const uint8_t* bytes, size_t size) { to.insert(to.end(), bytes, bytes + size); };
  };
  // Each pass reports half of its bytes, so the entry counts once.
  uint64_t carried = 0;
  const PackProgress half = [this, &carried](uint64_t bytes) {
    carried += bytes;
    if (carried >= 2 && progress_ != nullptr && *progress_) (*progress_)(carried / 2);
    carried %= 2;
  };
  size_t offset = 0;
  const EntryReader none = [](uint8_t*, size_t) -> int64_t { return 0; };
  encoder_.SetFilterRecords(std::move(records));
  encoder_.SetProgress(&half);
  encoder_.EncodeEntry(ChainedReader(filtered, offset, true, false, none), collect(withFilters),
                       false);
  encoder_.SetProgress(progress_);
  if (!trial_) {
    trial_.reset(new LzEncoder(level_));
    trial_->UsePpm(ppm_);
    trial_->SetThreads(threads_);
  }
  offset = 0;
  trial_->SetProgress(&half);
  trial_->EncodeEntry(ChainedReader(plain, offset, true, false, none), collect(without), false);
  trial_->SetProgress(nullptr);
  const std::vector<uint8_t>& smaller =
      withFilters.size() <= without.size() ? withFilters : without;
  sink(smaller.data(), smaller.size());
  return true;
}

std::vector<uint8_t> LzPackBuffer(const std::vector<uint8_t>& data, int level) {
  LzEncoder encoder(ClampLevel(level));
  std::vector<uint8_t> packed;
  size_t offset = 0;
  PackedSink sink = [&](const uint8_t* bytes, size_t size) {
    packed.insert(packed.end(), bytes, bytes + size);
  };
  encoder.EncodeEntry(VectorReader(data, offset), sink, false);
  return packed;
}

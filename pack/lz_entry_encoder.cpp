#include "pack/lz_entry_encoder.hpp"

#include <algorithm>

namespace {
int ClampLevel(int level) {
  return level < 1 ? 1 : level > 5 ? 5 : level;
}
}  // namespace

LzEntryEncoder::LzEntryEncoder(int level, bool solid)
    : level_(ClampLevel(level)), solid_(solid), encoder_(level_) {}

uint8_t LzEntryEncoder::Method() const {
  return static_cast<uint8_t>(kMethodFastest + level_ - 1);
}

bool LzEntryEncoder::Encode(const EntryReader& read, const PackedSink& sink) {
  bool continues = solid_ && started_;
  started_ = true;
  return encoder_.EncodeEntry(read, sink, continues);
}

std::vector<uint8_t> LzPackBuffer(const std::vector<uint8_t>& data, int level) {
  LzEncoder encoder(ClampLevel(level));
  std::vector<uint8_t> packed;
  size_t offset = 0;
  EntryReader read = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    size_t count = std::min(capacity, data.size() - offset);
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(offset),
              data.begin() + static_cast<std::ptrdiff_t>(offset + count), buffer);
    offset += count;
    return static_cast<int64_t>(count);
  };
  PackedSink sink = [&](const uint8_t* bytes, size_t size) {
    packed.insert(packed.end(), bytes, bytes + size);
  };
  encoder.EncodeEntry(read, sink, false);
  return packed;
}

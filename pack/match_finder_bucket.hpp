// Bucket match finder for the fast levels: each 4-byte hash keeps its few
// most recent positions side by side in one small bucket, newest first. A
// search reads one bucket instead of following a chain through a table of
// the whole window, so it costs one cache miss for the candidates' positions
// where a chain costs one per candidate; older positions of a busy hash fall
// out of the bucket, which the fast levels can afford.
//
// The interface is the hash-chain finder's (see match_finder_hash_chain.hpp),
// including the table of the last position of every 2-byte pair.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pack/match_finder_hash_chain.hpp"
#include "pack/zeroed_array.hpp"
#include "unpack/lz_tables.hpp"

class BucketMatchFinder {
 public:
  static constexpr int kMaxWays = 16;

  // ways (1..kMaxWays) positions per bucket; once a match of goodLength is
  // found, only half of the remaining candidates are looked at.
  BucketMatchFinder(int hashBits, int ways, uint32_t niceLength, uint32_t goodLength)
      : hashBits_(hashBits),
        ways_(ways < 1          ? 1
              : ways > kMaxWays ? kMaxWays
                                : ways),
        nice_(niceLength),
        good_(goodLength),
        buckets_(MakeZeroedArray<uint32_t>((size_t(1) << hashBits) * size_t(ways_))) {}

  void SetBuffer(const uint8_t* buffer, uint32_t bufferBase) {
    buffer_ = buffer;
    base_ = bufferBase;
  }
  int HashBytes() const { return 4; }

  void Insert(uint32_t pos, uint32_t available) {
    const uint8_t* p = buffer_ + (pos - base_);
    pairs_.Insert(p, pos);
    if (available < 4) return;
    ForWays([&](auto ways) { Push<decltype(ways)::value>(Bucket(p), pos); });
  }

  // Inserts the positions from..end-1 (dataEnd: the end of the data), as
  // Insert one by one.
  void InsertRange(uint32_t from, uint32_t end, uint32_t dataEnd) {
    ForWays([&](auto ways) { InsertRangeIn<decltype(ways)::value>(from, end, dataEnd); });
  }

  int Find(uint32_t pos, uint32_t maxLength, uint32_t available, uint32_t minPos, LzMatch* out) {
    return ForWays([&](auto ways) {
      return FindIn<decltype(ways)::value>(pos, maxLength, available, minPos, out);
    });
  }

  void Rebase(uint32_t delta) {
    auto shift = [delta](uint32_t& v) { v = v > delta ? v - delta : 0; };
    const size_t slots = (size_t(1) << hashBits_) * size_t(ways_);
    for (size_t i = 0; i < slots; ++i) shift(buckets_[i]);
    pairs_.Rebase(delta);
  }

 private:
  // Calls f with the number of ways as a constant (std::integral_constant)
  // for the usual sizes, so that the bucket copies have a fixed length; 0
  // stands for ways_ otherwise.
  template <class F>
  auto ForWays(F f) -> decltype(f(std::integral_constant<int, 0>())) {
    switch (ways_) {
      case 2:
        return f(std::integral_constant<int, 2>());
      case 4:
        return f(std::integral_constant<int, 4>());
      case 8:
        return f(std::integral_constant<int, 8>());
      default:
        return f(std::integral_constant<int, 0>());
    }
  }

  template <int kWays>
  void InsertRangeIn(uint32_t from, uint32_t end, uint32_t dataEnd) {
    for (uint32_t pos = from; pos < end; ++pos) {
      const uint32_t available = dataEnd - pos;
      if (available < 2) continue;
      const uint8_t* p = buffer_ + (pos - base_);
      pairs_.Insert(p, pos);
      if (available >= 4) Push<kWays>(Bucket(p), pos);
    }
  }

  // The search and the update for a bucket of kWays positions (0: ways_).
  template <int kWays>
  int FindIn(uint32_t pos, uint32_t maxLength, uint32_t available, uint32_t minPos, LzMatch* out) {
    const int ways = kWays > 0 ? kWays : ways_;
    const uint8_t* cur = buffer_ + (pos - base_);
    int n = 0;
    if (available < 2) return 0;
    n = pairs_.Find(cur, pos, minPos, maxLength, out, n);
    uint32_t best = n > 0 ? 2 : 1;
    if (available < 4) return n;
    uint32_t* bucket = Bucket(cur);
    uint32_t candidates[kWays > 0 ? kWays : kMaxWays];
    memcpy(candidates, bucket, sizeof(uint32_t) * static_cast<size_t>(ways));
    Push<kWays>(bucket, pos);
    const uint32_t lowest = pos > lz::kWindowSize - 1 ? pos - (lz::kWindowSize - 1) : 0;
    const uint32_t limitPos = minPos > lowest ? minPos : lowest;
    int left = ways;
    for (int i = 0; i < left; ++i) {
      const uint32_t cand = candidates[i];
      // Newest first: an older one is out of reach too.
      if (cand < limitPos || cand >= pos) break;
      const uint8_t* c = buffer_ + (cand - base_);
      if (c[best] != cur[best] || c[0] != cur[0]) continue;
      uint32_t len = CommonLength(c, cur, maxLength);
      if (len <= best) continue;
      best = len;
      if (n == HashChainMatchFinder::kMaxMatches) --n;
      out[n++] = {len, pos - cand};
      if (len >= nice_ || len >= maxLength) break;
      if (len >= good_) left = i + 1 + (left - i - 1) / 2;
    }
    return n;
  }

  uint32_t* Bucket(const uint8_t* p) const {
    uint32_t v;
    memcpy(&v, p, 4);
    return buckets_.get() + size_t((v * 2654435761u) >> (32 - hashBits_)) * size_t(ways_);
  }
  // Puts pos at the front of the bucket; the oldest position falls out.
  template <int kWays>
  void Push(uint32_t* bucket, uint32_t pos) const {
    if constexpr (kWays > 1) {
      uint32_t kept[kWays - 1];
      memcpy(kept, bucket, sizeof(kept));
      memcpy(bucket + 1, kept, sizeof(kept));
    } else if constexpr (kWays == 0) {
      for (int i = ways_ - 1; i > 0; --i) bucket[i] = bucket[i - 1];
    }
    bucket[0] = pos;
  }

  int hashBits_;
  int ways_;
  uint32_t nice_;
  uint32_t good_;
  const uint8_t* buffer_ = nullptr;
  uint32_t base_ = 0;
  ZeroedArray<uint32_t> buckets_;
  MatchPairTable pairs_;
};

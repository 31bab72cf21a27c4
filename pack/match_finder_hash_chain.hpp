// Hash-chain match finder over the 4 MiB window. Positions are absolute
// (they grow across the entries of a solid stream); the caller hands in the
// buffer holding the data and the absolute position of its first byte.
//
// Every position is inserted exactly once, in order, either by Find (which
// searches before inserting) or by Insert. Besides the chains of 3- or 4-byte
// hashes, a table of the last position of every 2-byte pair gives the nearest
// length-2 match for the short-distance symbols.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "pack/match_pair_table.hpp"
#include "pack/zeroed_array.hpp"
#include "unpack/lz_tables.hpp"

// Length of the common run of a and b, at most limit; both must be readable
// for limit bytes.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    memcpy(&x, a + n, 8);
    memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

class HashChainMatchFinder {
 public:
  // Largest number of matches Find reports.
  static constexpr int kMaxMatches = 64;

  // Once a match of goodLength is found, only a quarter of the remaining
  // depth is searched.
  HashChainMatchFinder(int hashBits, int hashBytes, int depth, uint32_t niceLength,
                       uint32_t goodLength)
      : hashBits_(hashBits),
        hashBytes_(hashBytes),
        depth_(depth),
        nice_(niceLength),
        good_(goodLength),
        head_(MakeZeroedArray<uint32_t>(size_t(1) << hashBits)),
        chain_(MakeZeroedArray<uint32_t>(lz::kWindowSize)) {}

  void SetBuffer(const uint8_t* buffer, uint32_t bufferBase) {
    buffer_ = buffer;
    base_ = bufferBase;
  }
  // Bytes a position needs for its hash.
  int HashBytes() const { return hashBytes_; }

  // Inserts pos (available: bytes of data from pos on, at least 2).
  void Insert(uint32_t pos, uint32_t available) {
    const uint8_t* p = buffer_ + (pos - base_);
    pairs_.Insert(p, pos);
    if (available < static_cast<uint32_t>(hashBytes_)) return;
    uint32_t& h = head_[Hash(p)];
    chain_[pos & lz::kWindowMask] = h;
    h = pos;
  }

  // Matches at pos, longest last, each longer than the one before; only
  // candidates at or after minPos and less than the window size back.
  // maxLength <= available. Inserts pos. Returns the number of matches.
  int Find(uint32_t pos, uint32_t maxLength, uint32_t available, uint32_t minPos, LzMatch* out) {
    const uint8_t* cur = buffer_ + (pos - base_);
    int n = 0;
    if (available < 2) return 0;
    n = pairs_.Find(cur, pos, minPos, maxLength, out, n);
    uint32_t best = n > 0 ? 2 : 1;
    if (available < static_cast<uint32_t>(hashBytes_)) return n;
    uint32_t& h = head_[Hash(cur)];
    uint32_t cand = h;
    chain_[pos & lz::kWindowMask] = cand;
    h = pos;
    const uint32_t lowest = pos > lz::kWindowSize - 1 ? pos - (lz::kWindowSize - 1) : 0;
    const uint32_t limitPos = minPos > lowest ? minPos : lowest;
    for (int d = depth_; d > 0 && cand >= limitPos && cand < pos; --d) {
      const uint8_t* c = buffer_ + (cand - base_);
      if (c[best] == cur[best] && c[0] == cur[0]) {
        uint32_t len = CommonLength(c, cur, maxLength);
        if (len > best) {
          best = len;
          if (n == kMaxMatches) --n;
          out[n++] = {len, pos - cand};
          if (len >= nice_ || len >= maxLength) break;
          if (len >= good_ && d > 4) d >>= 2;
        }
      }
      uint32_t next = chain_[cand & lz::kWindowMask];
      if (next >= cand) break;
      cand = next;
    }
    // A length-2 pair match found first may have been superseded at a longer
    // distance only by longer matches, so the list stays increasing.
    return n;
  }

  // Moves every stored position down by delta (those that would drop below 1
  // become 0, which is never a valid candidate).
  void Rebase(uint32_t delta) {
    auto shift = [delta](uint32_t& v) { v = v > delta ? v - delta : 0; };
    for (size_t i = 0; i < (size_t(1) << hashBits_); ++i) shift(head_[i]);
    pairs_.Rebase(delta);
    for (size_t i = 0; i < lz::kWindowSize; ++i) shift(chain_[i]);
  }

 private:
  uint32_t Hash(const uint8_t* p) const {
    uint32_t v;
    if (hashBytes_ >= 4) {
      memcpy(&v, p, 4);
    } else {
      v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    return (v * 2654435761u) >> (32 - hashBits_);
  }

  int hashBits_;
  int hashBytes_;
  int depth_;
  uint32_t nice_;
  uint32_t good_;
  const uint8_t* buffer_ = nullptr;
  uint32_t base_ = 0;
  ZeroedArray<uint32_t> head_;
  MatchPairTable pairs_;
  ZeroedArray<uint32_t> chain_;
};

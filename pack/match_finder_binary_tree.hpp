// Binary-tree match finder for the cost-based parse, which asks for the
// matches of every position. The positions of one hash form a binary search
// tree ordered by the bytes that follow them, newest at the root; inserting
// a position walks down from the root, splitting the tree into the strings
// below and above the new one, and meets on its way the candidates that share
// the longest prefixes with it. A search therefore looks at a few dozen
// candidates where a chain of the same hash would look at hundreds.
//
// Every node's children are older than the node, so a walk stops at the first
// position outside the window or before the stream's start. The tree compares
// at most niceLength bytes; a candidate equal that far takes the new
// position's place. The interface is the hash-chain finder's (see
// match_finder_hash_chain.hpp), including the table of the last position of
// every 2-byte pair.
#pragma once
#include <cstdint>
#include <cstring>

#include "pack/match_finder_hash_chain.hpp"
#include "pack/zeroed_array.hpp"
#include "unpack/lz_tables.hpp"

class BinaryTreeMatchFinder {
 public:
  // depth: the most candidates one walk looks at.
  BinaryTreeMatchFinder(int hashBits, int depth, uint32_t niceLength)
      : hashBits_(hashBits),
        depth_(depth),
        nice_(niceLength),
        head_(MakeZeroedArray<uint32_t>(size_t(1) << hashBits)),
        tree_(MakeZeroedArray<uint32_t>(size_t(2) * lz::kWindowSize)) {}

  void SetBuffer(const uint8_t* buffer, uint32_t bufferBase) {
    buffer_ = buffer;
    base_ = bufferBase;
  }
  int HashBytes() const { return 3; }

  void Insert(uint32_t pos, uint32_t available) {
    const uint8_t* cur = buffer_ + (pos - base_);
    pairs_.Insert(cur, pos);
    if (available < 3) return;
    Walk(pos, cur, available, 0, nullptr, 0);
  }

  int Find(uint32_t pos, uint32_t maxLength, uint32_t available, uint32_t minPos, LzMatch* out) {
    const uint8_t* cur = buffer_ + (pos - base_);
    int n = 0;
    if (available < 2) return 0;
    n = pairs_.Find(cur, pos, minPos, maxLength, out, n);
    if (available < 3) return n;
    return Walk(pos, cur, available, minPos, out, n, maxLength);
  }

  void Rebase(uint32_t delta) {
    auto shift = [delta](uint32_t& v) { v = v > delta ? v - delta : 0; };
    for (size_t i = 0; i < (size_t(1) << hashBits_); ++i) shift(head_[i]);
    pairs_.Rebase(delta);
    for (size_t i = 0; i < size_t(2) * lz::kWindowSize; ++i) shift(tree_[i]);
  }

 private:
  // Puts pos at the root of its hash's tree. With out, records the matches
  // met on the way (at most maxLength long, each longer than the last, after
  // the n already in out) and returns their count.
  int Walk(uint32_t pos, const uint8_t* cur, uint32_t available, uint32_t minPos, LzMatch* out,
           int n, uint32_t maxLength = 0) {
    uint32_t& h = head_[Hash(cur)];
    uint32_t cand = h;
    h = pos;
    const uint32_t limit = available < nice_ ? available : nice_;
    uint32_t* lower = &tree_[2 * (pos & lz::kWindowMask) + 1];  // slot for strings below
    uint32_t* higher = &tree_[2 * (pos & lz::kWindowMask)];     // slot for strings above
    uint32_t lowerLength = 0, higherLength = 0;
    uint32_t best = n > 0 ? out[n - 1].Length : 1;
    const uint32_t lowest = pos > lz::kWindowSize - 1 ? pos - (lz::kWindowSize - 1) : 1;
    // Positions before the buffer (a stream that was reset) are not there.
    uint32_t stop = minPos > lowest ? minPos : lowest;
    if (stop < base_) stop = base_;
    for (int d = depth_;; --d) {
      if (d == 0 || cand < stop || cand >= pos) {
        *lower = *higher = 0;
        break;
      }
      uint32_t* node = &tree_[2 * (cand & lz::kWindowMask)];
      const uint8_t* c = buffer_ + (cand - base_);
      uint32_t len = lowerLength < higherLength ? lowerLength : higherLength;
      if (c[len] == cur[len]) len += CommonLength(c + len + 1, cur + len + 1, limit - len - 1) + 1;
      if (out != nullptr) {
        const uint32_t reported = len < maxLength ? len : maxLength;
        if (reported > best) {
          best = reported;
          if (n == HashChainMatchFinder::kMaxMatches) --n;
          out[n++] = {reported, pos - cand};
        }
      }
      if (len >= limit) {
        // Equal as far as the tree compares: pos takes cand's place.
        *lower = node[1];
        *higher = node[0];
        break;
      }
      if (c[len] < cur[len]) {
        *lower = cand;
        lower = &node[0];
        cand = node[0];
        lowerLength = len;
      } else {
        *higher = cand;
        higher = &node[1];
        cand = node[1];
        higherLength = len;
      }
    }
    return n;
  }

  uint32_t Hash(const uint8_t* p) const {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return (v * 2654435761u) >> (32 - hashBits_);
  }

  int hashBits_;
  int depth_;
  uint32_t nice_;
  const uint8_t* buffer_ = nullptr;
  uint32_t base_ = 0;
  ZeroedArray<uint32_t> head_;
  MatchPairTable pairs_;
  // Two slots per window position: [0] the subtree of greater strings,
  // [1] that of smaller ones.
  ZeroedArray<uint32_t> tree_;
};

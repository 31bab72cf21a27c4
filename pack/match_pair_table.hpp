// The last position of every 2-byte pair, which the match finders share for
// the nearest length-2 match (the short-distance symbols reach 256 bytes).
#pragma once
#include <cstdint>

#include "pack/zeroed_array.hpp"

struct LzMatch {
  uint32_t Length;
  uint32_t Distance;
};

class MatchPairTable {
 public:
  MatchPairTable() : last_(MakeZeroedArray<uint32_t>(size_t(1) << 16)) {}

  void Insert(const uint8_t* p, uint32_t pos) { last_[Key(p)] = pos; }

  // Records pos for the pair at p; when the pair was last seen at most 256
  // bytes back and not before minPos, appends that length-2 match to out[n].
  // Returns the new number of matches.
  int Find(const uint8_t* p, uint32_t pos, uint32_t minPos, uint32_t maxLength, LzMatch* out,
           int n) {
    uint32_t& slot = last_[Key(p)];
    const uint32_t previous = slot;
    slot = pos;
    if (previous >= minPos && previous < pos && pos - previous <= 256 && maxLength >= 2) {
      out[n++] = {2, pos - previous};
    }
    return n;
  }

  // Moves every position down by delta (those below it become 0, never a
  // valid position).
  void Rebase(uint32_t delta) {
    for (size_t i = 0; i < (size_t(1) << 16); ++i)
      last_[i] = last_[i] > delta ? last_[i] - delta : 0;
  }

 private:
  static uint32_t Key(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

  ZeroedArray<uint32_t> last_;
};

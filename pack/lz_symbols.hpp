// Tokens of a parse and the symbols they become. A token is a literal or a
// (length, distance) copy; which symbol kind a copy becomes follows from the
// coder state, exactly as the decoder tracks it: the last match again (258),
// a recent distance (259-262), a length-2 copy from a short distance
// (263-270) or a length code with a distance code (271-298, with the long
// distance length bonus). Parser and block coder share these rules.
#pragma once
#include <cstdint>

#include "unpack/lz_tables.hpp"

struct LzToken {
  uint32_t Distance;  // 0 for a literal; the record index for a filter record
  uint16_t Length;    // 0 for a literal, kFilterRecordToken for a filter record
  uint8_t Literal;
};
constexpr uint16_t kFilterRecordToken = 0xFFFF;

// Longest copy the encoder makes: a recent-distance match allows 2 + 255.
constexpr uint32_t kLzMaxLength = 257;

// The decoder's recent distances and last match.
struct LzCoderState {
  uint32_t Recent[lz::kRecentDistances] = {};
  uint32_t PrevLength = 0;

  int RecentIndex(uint32_t distance) const {
    for (int i = 0; i < lz::kRecentDistances; ++i) {
      if (Recent[i] == distance) return i;
    }
    return -1;
  }
  bool IsRepeatLast(uint32_t length, uint32_t distance) const {
    return PrevLength != 0 && Recent[0] == distance && PrevLength == length;
  }
  // Every copy leaves its distance at the front: a recent one moves there, a
  // new one is pushed (the last match again changes nothing either way).
  void Apply(uint32_t length, uint32_t distance) {
    static_assert(lz::kRecentDistances == 4, "the shift below moves up to three distances");
    int i = RecentIndex(distance);
    if (i < 0) i = lz::kRecentDistances - 1;
    const uint32_t r0 = Recent[0], r1 = Recent[1], r2 = Recent[2];
    if (i >= 3) Recent[3] = r2;
    if (i >= 2) Recent[2] = r1;
    if (i >= 1) Recent[1] = r0;
    Recent[0] = distance;
    PrevLength = length;
  }
};

// Length added by the decoder for matches of 271-298 at long distances.
inline uint32_t LongDistanceBonus(uint32_t distance) {
  return (distance >= lz::kLongDistance1 ? 1u : 0u) + (distance >= lz::kLongDistance2 ? 1u : 0u);
}

// Whether a new distance (not a recent one) can carry this length.
inline bool NewDistanceFits(uint32_t length, uint32_t distance) {
  if (distance == 0 || distance > lz::kWindowSize) return false;
  if (length == lz::kShortDistanceLength) return distance <= 256;
  return length >= lz::kMatchMinLength + LongDistanceBonus(distance) && length <= kLzMaxLength;
}

// Length code for value v (0..255) of the length tables: codes 0..7 are the
// values themselves, then every power of two is split into four codes.
inline int LengthSlot(uint32_t v) {
  if (v < 8) return static_cast<int>(v);
  const int top = 31 - __builtin_clz(v);
  return 4 * (top - 1) + static_cast<int>((v >> (top - 2)) & 3);
}

// Distance code for d = distance - 1: codes 0..3 are the values themselves,
// then every power of two is split into two codes up to 2^17, then codes of
// 2^16 and above 2^20 codes of 2^18 follow.
inline int DistanceSlot(uint32_t d) {
  constexpr uint32_t kWideFrom = lz::kDistanceSlots.Base[34];    // 2^17
  constexpr uint32_t kWidestFrom = lz::kDistanceSlots.Base[48];  // 2^20
  if (d < 4) return static_cast<int>(d);
  if (d < kWideFrom) {
    const int top = 31 - __builtin_clz(d);
    return 2 * top + static_cast<int>((d >> (top - 1)) & 1);
  }
  if (d < kWidestFrom) return 34 + static_cast<int>((d - kWideFrom) >> 16);
  return 48 + static_cast<int>((d - kWidestFrom) >> 18);
}

// Short-distance code for d = distance - 1 (0..255).
inline int ShortDistanceSlot(uint32_t d) {
  if (d < 8) return static_cast<int>(d >> 2);
  if (d < 192) return 31 - __builtin_clz(d) - 1;
  return 7;
}

// One coded symbol with its extra fields.
struct LzSymbol {
  static constexpr uint8_t kNone = 0xFF;
  static constexpr uint8_t kImplicitLow = 0xFE;  // low bits come from a repeat
  uint16_t Main = 0;
  uint8_t RepeatLength = kNone;  // repeat-length table symbol (259-262)
  uint8_t LengthBits = 0;
  uint8_t DistanceCode = kNone;  // distance table symbol (271-298)
  uint8_t DistanceBits = 0;      // bits sent directly (all, or all but the low 4)
  uint8_t Low = kNone;           // low-distance symbol 0..16
  uint16_t LengthExtra = 0;
  uint32_t DistanceExtra = 0;
};

// The symbol for a token; updates state as the decoder will.
inline LzSymbol MakeSymbol(const LzToken& t, LzCoderState& state) {
  LzSymbol s;
  if (t.Length == 0) {
    s.Main = t.Literal;
    return s;
  }
  if (t.Length == kFilterRecordToken) {
    s.Main = lz::kFilterRecord;
    s.DistanceExtra = t.Distance;  // index of the record
    return s;
  }
  const uint32_t len = t.Length;
  const uint32_t dist = t.Distance;
  if (state.IsRepeatLast(len, dist)) {
    s.Main = lz::kRepeatLastMatch;
    return s;
  }
  int r = state.RecentIndex(dist);
  if (r >= 0) {
    uint32_t v = len - lz::kRepeatMinLength;
    int slot = LengthSlot(v);
    s.Main = static_cast<uint16_t>(lz::kRecentDistanceFirst + r);
    s.RepeatLength = static_cast<uint8_t>(slot);
    s.LengthBits = lz::kLengthBits[slot];
    s.LengthExtra = static_cast<uint16_t>(v - lz::kLengthBase[slot]);
  } else if (len == lz::kShortDistanceLength) {
    uint32_t d = dist - 1;
    int slot = ShortDistanceSlot(d);
    s.Main = static_cast<uint16_t>(lz::kShortDistanceFirst + slot);
    s.DistanceBits = lz::kShortDistanceBits[slot];
    s.DistanceExtra = d - lz::kShortDistanceBase[slot];
  } else {
    uint32_t v = len - LongDistanceBonus(dist) - lz::kMatchMinLength;
    int slot = LengthSlot(v);
    s.Main = static_cast<uint16_t>(lz::kMatchFirst + slot);
    s.LengthBits = lz::kLengthBits[slot];
    s.LengthExtra = static_cast<uint16_t>(v - lz::kLengthBase[slot]);
    uint32_t d = dist - 1;
    int dc = DistanceSlot(d);
    uint32_t extra = d - lz::kDistanceSlots.Base[dc];
    int bits = lz::kDistanceSlots.Bits[dc];
    s.DistanceCode = static_cast<uint8_t>(dc);
    if (dc >= lz::kLowDistanceMinCode && bits > 0) {
      s.DistanceBits = static_cast<uint8_t>(bits - lz::kLowDistanceBits);
      s.DistanceExtra = extra >> lz::kLowDistanceBits;
      s.Low = static_cast<uint8_t>(extra & 15);
    } else {
      s.DistanceBits = static_cast<uint8_t>(bits);
      s.DistanceExtra = extra;
    }
  }
  state.Apply(len, dist);
  return s;
}

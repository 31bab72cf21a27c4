// The LZ symbol loop: the hot path of decoding.
//
// Why it is fast: the caller computes how many symbols certainly pass the
// refill and flush checks (every symbol reads at most 8 input bytes and writes
// at most 260 window bytes), so the loop runs that many symbols with no checks
// at all. The bit position, window position and match state live in locals
// (window stores would otherwise force reloads of every member), symbols come
// from a direct lookup of their first 10 bits, and copies that wrap neither
// source nor destination move 8 bytes at a time.
#include <cstring>

#include "unpack/lz_decoder.hpp"

using lz::kWindowMask;
using lz::kWindowSize;

namespace {

// The 16 bits at a bit position of the input buffer. Reads 4 bytes: the
// buffer's border and padding keep them inside the allocation.
inline uint32_t PeekAt(const uint8_t* in, uint32_t bitPos) {
  const uint8_t* p = in + (bitPos >> 3);
  uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  return (v << (bitPos & 7)) >> 16;
}

inline uint32_t ReadAt(const uint8_t* in, uint32_t& bitPos, uint32_t n) {
  uint32_t v = PeekAt(in, bitPos) >> (16 - n);
  bitPos += n;
  return v;
}

inline uint32_t SymbolAt(const uint8_t* in, uint32_t& bitPos, const HuffmanTable& table) {
  uint32_t length;
  uint32_t symbol = table.Decode(PeekAt(in, bitPos), &length);
  bitPos += length;
  return symbol;
}

// Window[w + i] = Window[w - distance + i] for i in 0..length-1, in order.
inline void CopyInWindow(uint8_t* window, uint32_t w, uint32_t distance, uint32_t length) {
  uint32_t src = (w - distance) & kWindowMask;
  if (src + length <= kWindowSize && w + length <= kWindowSize) {
    uint8_t* d = window + w;
    const uint8_t* s = window + src;
    uint32_t gap = (w - src) & kWindowMask;
    if (gap == 0) return;  // a copy onto itself changes nothing
    if (gap >= 8 || src > w) {
      // Each 8-byte chunk is loaded before it is stored, which matches the
      // byte order when the source lies 8 or more bytes behind, or ahead.
      while (length >= 8) {
        memmove(d, s, 8);
        d += 8;
        s += 8;
        length -= 8;
      }
    }
    while (length > 0) {
      *d++ = *s++;
      --length;
    }
    return;
  }
  for (uint32_t i = 0; i < length; ++i) {
    window[w] = window[src];
    w = (w + 1) & kWindowMask;
    src = (src + 1) & kWindowMask;
  }
}

}  // namespace

LzDecoder::RunStop LzDecoder::DecodeLzRun(int budget) {
  const uint8_t* const in = Input.Buffer;
  uint8_t* const window = Window;
  uint32_t bitPos = static_cast<uint32_t>(Input.BytePos) * 8 + static_cast<uint32_t>(Input.BitPos);
  uint32_t w = WritePos & kWindowMask;
  // Bytes that may be written before reaching unflushed output.
  uint32_t room = FlushedPos != w ? ((FlushedPos - w) & kWindowMask) : kWindowSize;
  uint32_t rep0 = RecentDistances[0], rep1 = RecentDistances[1];
  uint32_t rep2 = RecentDistances[2], rep3 = RecentDistances[3];
  uint32_t prevDistance = PrevMatchDistance, prevLength = PrevMatchLength;
  uint32_t lowRepeat = LowDistRepeat, lastLow = LastLowDist;
  RunStop stop = RunStop::Budget;

  for (; budget > 0; --budget) {
    uint32_t s = SymbolAt(in, bitPos, MainTable);
    if (s < 256) {
      window[w] = static_cast<uint8_t>(s);
      w = (w + 1) & kWindowMask;
      --room;
      continue;
    }
    uint32_t distance;
    uint32_t length;
    if (s >= static_cast<uint32_t>(lz::kMatchFirst)) {
      uint32_t lc = s - lz::kMatchFirst;
      length = lz::kLengthBase[lc] + lz::kMatchMinLength;
      if (lz::kLengthBits[lc] != 0) length += ReadAt(in, bitPos, lz::kLengthBits[lc]);
      uint32_t dc = SymbolAt(in, bitPos, DistanceTable);
      distance = lz::kDistanceSlots.Base[dc] + 1;
      uint32_t bits = lz::kDistanceSlots.Bits[dc];
      if (bits > 0) {
        if (dc >= static_cast<uint32_t>(lz::kLowDistanceMinCode)) {
          if (bits > static_cast<uint32_t>(lz::kLowDistanceBits)) {
            distance += ReadAt(in, bitPos, bits - lz::kLowDistanceBits) << lz::kLowDistanceBits;
          }
          if (lowRepeat > 0) {
            --lowRepeat;
            distance += lastLow;
          } else {
            uint32_t low = SymbolAt(in, bitPos, LowDistanceTable);
            if (low == static_cast<uint32_t>(lz::kLowDistanceRepeat)) {
              lowRepeat = lz::kLowDistanceRepeatCount;
              distance += lastLow;
            } else {
              distance += low;
              lastLow = low;
            }
          }
        } else {
          distance += ReadAt(in, bitPos, bits);
        }
      }
      if (distance >= lz::kLongDistance1) {
        ++length;
        if (distance >= lz::kLongDistance2) ++length;
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = distance;
    } else if (s >= static_cast<uint32_t>(lz::kShortDistanceFirst)) {
      uint32_t i = s - lz::kShortDistanceFirst;
      distance = lz::kShortDistanceBase[i] + 1 + ReadAt(in, bitPos, lz::kShortDistanceBits[i]);
      length = lz::kShortDistanceLength;
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = distance;
    } else if (s >= static_cast<uint32_t>(lz::kRecentDistanceFirst)) {
      switch (s - lz::kRecentDistanceFirst) {
        case 0:
          distance = rep0;
          break;
        case 1:
          distance = rep1;
          rep1 = rep0;
          break;
        case 2:
          distance = rep2;
          rep2 = rep1;
          rep1 = rep0;
          break;
        default:
          distance = rep3;
          rep3 = rep2;
          rep2 = rep1;
          rep1 = rep0;
          break;
      }
      rep0 = distance;
      uint32_t lc = SymbolAt(in, bitPos, RepeatLengthTable);
      length = lz::kLengthBase[lc] + lz::kRepeatMinLength;
      if (lz::kLengthBits[lc] != 0) length += ReadAt(in, bitPos, lz::kLengthBits[lc]);
    } else if (s == static_cast<uint32_t>(lz::kRepeatLastMatch)) {
      if (prevLength == 0) continue;
      distance = prevDistance;
      length = prevLength;
    } else {
      stop =
          s == static_cast<uint32_t>(lz::kEndOfBlock) ? RunStop::EndOfBlock : RunStop::FilterRecord;
      break;
    }
    prevDistance = distance;
    prevLength = length;
    if (length >= room) {
      // The copy would reach the first unflushed byte: flush first (rare; the
      // loop's checks leave at least 260 bytes, and 260 is the longest copy).
      WritePos = w;
      FlushWindow();
      room = FlushedPos != w ? ((FlushedPos - w) & kWindowMask) : kWindowSize;
    }
    CopyInWindow(window, w, distance, length);
    w = (w + length) & kWindowMask;
    room -= length;
  }

  Input.BytePos = static_cast<int32_t>(bitPos >> 3);
  Input.BitPos = static_cast<int32_t>(bitPos & 7);
  WritePos = w;
  RecentDistances[0] = rep0;
  RecentDistances[1] = rep1;
  RecentDistances[2] = rep2;
  RecentDistances[3] = rep3;
  PrevMatchDistance = prevDistance;
  PrevMatchLength = prevLength;
  LowDistRepeat = lowRepeat;
  LastLowDist = lastLow;
  return stop;
}

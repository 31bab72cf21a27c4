// The LZ symbol loop: the hot path of decoding.
//
// Why it is fast: the loop keeps deciding symbols while the main loop's refill
// and flush checks would pass, testing them on registers (input pointer and
// room left before unflushed output) instead of returning to the main loop. The input is read
// through a 64-bit bit buffer refilled without branches; the window position and match state live
// in locals (window stores would otherwise force reloads of every member); symbols come from a
// direct lookup of their first 10 bits (on 64-bit targets a distance code's
// lookup gives its base and extra-bit count as well); copies that wrap neither
// source nor destination move 16 bytes at a time on 64-bit targets, 8 on
// others; extra-bit reads, the long-distance bonus and the recent-distance
// shuffle avoid branches that the data would make unpredictable.
#include <cstring>
#include <type_traits>

#include "unpack/lz_decoder.hpp"

using lz::kWindowMask;
using lz::kWindowSize;

namespace {
// No LZ symbol writes more; the main loop flushes when less room is left.
constexpr uint32_t kFlushMargin = lz::kMaxLzMatchLength;
}  // namespace

namespace {

// The bit buffer is as wide as a register (LzDecoder::kNarrowBits).
constexpr bool kNarrow = LzDecoder::kNarrowBits;
using Word = std::conditional<kNarrow, uint32_t, uint64_t>::type;
constexpr uint32_t kWordBits = sizeof(Word) * 8;

inline Word LoadBigEndian(const uint8_t* p) {
  Word v;
  memcpy(&v, p, sizeof(v));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return v;
#else
  if constexpr (kNarrow) {
    return __builtin_bswap32(v);
  } else {
    return __builtin_bswap64(v);
  }
#endif
}

// A register-wide window on the input, most significant bit next. Refill
// loads a word at Next and keeps at least kWordBits - 8 valid bits (56 or 24);
// bits below Count that were loaded early are the same bits the next load
// brings, so OR-ing is safe. Reads run at most 16 bytes ahead of the bit
// position, which the buffer's border and padding cover.
struct InputBits {
  Word Buffer;
  uint32_t Count;
  const uint8_t* Next;

  void Refill() {
    Buffer |= LoadBigEndian(Next) >> Count;
    Next += (kWordBits - 1 - Count) >> 3;
    Count |= kWordBits - 8;
  }
  // Only 32-bit buffers need a refill between the parts of one symbol.
  void RefillIfNarrow() {
    if constexpr (kNarrow) Refill();
  }
  uint32_t Peek16() const { return static_cast<uint32_t>(Buffer >> (kWordBits - 16)); }
  // n = 1..16.
  uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(Buffer >> (kWordBits - n)); }
  void Drop(uint32_t n) {
    Buffer <<= n;
    Count -= n;
  }
  // n = 1..16.
  uint32_t Read(uint32_t n) {
    uint32_t v = static_cast<uint32_t>(Buffer >> (kWordBits - n));
    Drop(n);
    return v;
  }
  // n = 0..16, without a test for 0 (extra-bit counts that are often 0).
  uint32_t ReadAny(uint32_t n) {
    uint32_t v = static_cast<uint32_t>((Buffer >> 1) >> (kWordBits - 1 - n));
    Drop(n);
    return v;
  }
  uint32_t Symbol(const HuffmanTable& table) {
    uint32_t length;
    uint32_t symbol;
    if constexpr (kNarrow) {
      symbol = table.Decode(Peek16(), &length);
    } else {
      // The quick entry indexed straight by the buffer's top bits, its length
      // taken in a full register: the fewest steps between one symbol's bits
      // and the next symbol's lookup.
      const uint32_t entry = table.Quick[Buffer >> (kWordBits - HuffmanTable::kQuickBits)];
      length = entry & 15;
      symbol = entry >> 4;
      if (__builtin_expect(length == 0, 0)) {
        uint32_t longLength;
        symbol = table.DecodeLongInline(Peek16(), &longLength);
        length = longLength;
      }
    }
    Drop(length);
    return symbol;
  }
};

template <int N>
inline void Move(uint8_t* d, const uint8_t* s) {
  uint8_t chunk[N];
  memcpy(chunk, s, N);
  memcpy(d, chunk, N);
}

// 64-bit targets copy in 16-byte chunks (registers are wide enough and the
// module that is built for size is a 32-bit one).
constexpr bool kWideCopy = sizeof(void*) >= 8;

// d[0..length) = s[0..length) for length <= 16, leaving d[length..16) as it
// was: the chunk is merged with the bytes already there, so nothing behind the
// copy changes (they may be unflushed output, or history that a distance of
// nearly the window size still reaches). Both runs lie 16 bytes apart or more.
inline __attribute__((always_inline)) void MergeChunk(uint8_t* d, const uint8_t* s,
                                                      uint32_t length) {
  // 16 bytes of 0xFF, then 16 zero bytes: the mask of length bytes starts at 16 - length.
  static constexpr uint8_t kMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // One 16-byte value (kept in a vector register; arrays of two words made the
  // compiler store the mask to the stack on every call).
  typedef uint64_t Chunk __attribute__((vector_size(16)));
  Chunk source, old, mask;
  memcpy(&source, s, 16);
  memcpy(&old, d, 16);
  memcpy(&mask, kMask + 16 - length, 16);
  source = (source & mask) | (old & ~mask);
  memcpy(d, &source, 16);
}

// Window[w + i] = Window[w - distance + i] for i in 0..length-1, in order
// (length >= 2). Chunked copies may read and rewrite up to 15 bytes behind the
// window end (LzDecoder::kWindowSlack).
inline __attribute__((always_inline)) void CopyInWindow(uint8_t* window, uint32_t w,
                                                        uint32_t distance, uint32_t length) {
  uint32_t src = (w - distance) & kWindowMask;
  if (src + length <= kWindowSize && w + length <= kWindowSize) {
    uint8_t* d = window + w;
    const uint8_t* s = window + src;
    uint32_t apart = src < w ? w - src : src - w;
    if (kWideCopy && apart >= 16) {
      // As below: chunks read final bytes or bytes not yet written, and the
      // last chunk of a longer copy overlaps the one before it.
      if (length <= 16) {
        MergeChunk(d, s, length);
        return;
      }
      uint8_t* last = d + length - 16;
      const uint8_t* lastSource = s + length - 16;
      do {
        Move<16>(d, s);
        d += 16;
        s += 16;
      } while (d < last);
      Move<16>(last, lastSource);
      return;
    }
    if (apart >= 8) {
      // Chunks are loaded before they are stored, and with the runs at least
      // 8 bytes apart every chunk reads final bytes (source behind) or bytes
      // not yet written (source ahead): the byte-by-byte result. The last
      // chunk overlaps the previous one instead of copying a tail.
      if (length >= 8) {
        uint8_t* last = d + length - 8;
        const uint8_t* lastSource = s + length - 8;
        while (d < last) {
          Move<8>(d, s);
          d += 8;
          s += 8;
        }
        Move<8>(last, lastSource);
      } else if (length >= 4) {
        Move<4>(d, s);
        Move<4>(d + length - 4, s + length - 4);
      } else {
        Move<2>(d, s);
        Move<2>(d + length - 2, s + length - 2);
      }
      return;
    }
    if (apart == 0) return;  // a copy onto itself changes nothing
    if (src < w && apart == 1) {
      memset(d, s[0], length);
      return;
    }
    for (uint32_t i = 0; i < length; ++i) d[i] = s[i];
    return;
  }
  for (uint32_t i = 0; i < length; ++i) {
    window[w] = window[src];
    w = (w + 1) & kWindowMask;
    src = (src + 1) & kWindowMask;
  }
}

}  // namespace

LzDecoder::RunStop LzDecoder::DecodeLzRun() {
#if ZOF_LZ_BMI2_PATH
  if (UseBmi2) return DecodeLzRunBmi2();
#endif
  return DecodeLzRunBody();
}

#if ZOF_LZ_BMI2_PATH
// The same loop; the compiler may use BMI1 and BMI2 instructions in it.
__attribute__((target("bmi,bmi2"))) LzDecoder::RunStop LzDecoder::DecodeLzRunBmi2() {
  return DecodeLzRunBody();
}
#endif

inline __attribute__((always_inline)) LzDecoder::RunStop LzDecoder::DecodeLzRunBody() {
  const uint8_t* const in = Input.Buffer;
  uint8_t* const window = Window;
  InputBits bits{0, 0, in + Input.BytePos};
  bits.Refill();
  bits.Drop(static_cast<uint32_t>(Input.BitPos));
  uint32_t w = WritePos & kWindowMask;
  // Bytes that may be written before reaching unflushed output.
  uint32_t room = FlushedPos != w ? ((FlushedPos - w) & kWindowMask) : kWindowSize;
  uint32_t rep0 = RecentDistances[0], rep1 = RecentDistances[1];
  uint32_t rep2 = RecentDistances[2], rep3 = RecentDistances[3];
  uint32_t prevDistance = PrevMatchDistance, prevLength = PrevMatchLength;
  uint32_t lowRepeat = LowDistRepeat, lastLow = LastLowDist;
  // The refill check needs BytePos <= Border; Next never lies behind BytePos.
  const intptr_t border = Input.Border;
  RunStop stop = RunStop::Limit;
  // 64-bit loop: a copy that waits for a flush.
  [[maybe_unused]] uint32_t pendingDistance = 0, pendingLength = 0;
  // 64-bit buffer: the main symbol comes from its quick lookup in WideQuick
  // (an entry made from the symbol for codes longer than the lookup); a match
  // length's extra bits are dropped with the code and read from the buffer as
  // it was before.
  [[maybe_unused]] uint32_t entry = 0;
  [[maybe_unused]] Word before = 0;
  auto mainSymbol = [&]() -> uint32_t {
    if constexpr (kNarrow) {
      return bits.Symbol(MainTable);
    } else {
      entry = WideQuick[kQuickEntries + bits.Peek(HuffmanTable::kQuickBits)];
      if (__builtin_expect((entry & 31) == 0, 0)) {
        uint32_t codeLength;
        const uint32_t symbol = MainTable.DecodeLongInline(bits.Peek16(), &codeLength);
        bits.Drop(codeLength);
        entry = MainSymbolEntry(symbol, 0);
      }
      before = bits.Buffer;
      bits.Drop(entry & 31);
      return entry >> 23;
    }
  };

  // The low bits of a distance from the low-distance table, or repeated.
  uint32_t distance;
  auto lowDistance = [&]() {
    if (lowRepeat > 0) {
      --lowRepeat;
      distance += lastLow;
    } else {
      uint32_t low = bits.Symbol(LowDistanceTable);
      if (low == static_cast<uint32_t>(lz::kLowDistanceRepeat)) {
        lowRepeat = lz::kLowDistanceRepeatCount;
        distance += lastLow;
      } else {
        distance += low;
        lastLow = low;
      }
    }
  };

  // Every symbol but a literal: false when the run must stop. Called after
  // either symbol of a 64-bit loop pass, each call with its own registers.
  auto other = [&](uint32_t s) __attribute__((always_inline))->bool {
    uint32_t length;
    if (s >= static_cast<uint32_t>(lz::kMatchFirst)) {
      if constexpr (kNarrow) {
        uint32_t lc = s - lz::kMatchFirst;
        length = lz::kLengthBase[lc] + lz::kMatchMinLength;
        length += bits.ReadAny(lz::kLengthBits[lc]);
      } else {
        // The extra bits end where the dropped bits end.
        const uint32_t taken = static_cast<uint32_t>((before >> 1) >> (63 - (entry & 31)));
        length = ((entry >> 10) & 0x1FFF) + (taken & ((1u << ((entry >> 5) & 31)) - 1));
      }
      if constexpr (kNarrow) {
        bits.Refill();
        uint32_t dc = bits.Symbol(DistanceTable);
        distance = lz::kDistanceSlots.Base[dc] + 1;
        const uint32_t extra = lz::kDistanceSlots.Bits[dc];
        if (extra > 0) {
          bits.RefillIfNarrow();
          if (extra >= static_cast<uint32_t>(lz::kLowDistanceBits)) {
            if (extra > static_cast<uint32_t>(lz::kLowDistanceBits)) {
              distance += bits.Read(extra - lz::kLowDistanceBits) << lz::kLowDistanceBits;
              bits.RefillIfNarrow();
            }
            lowDistance();
          } else {
            distance += bits.Read(extra);
          }
        }
      } else {
        // The distance code's quick entry comes from the bits left (at least
        // 21 after a literal and a length) while the refill runs beside it;
        // the entry drops the code and the bits read straight after it in one
        // step.
        uint32_t e = WideQuick[bits.Peek(HuffmanTable::kQuickBits)];
        bits.Refill();
        if (__builtin_expect((e & 31) == 0, 0)) {
          uint32_t codeLength;
          const uint32_t code = DistanceTable.DecodeLongInline(bits.Peek16(), &codeLength);
          bits.Drop(codeLength);
          e = DistanceSlotEntry(code, 0);
        }
        const Word start = bits.Buffer;
        bits.Drop(e & 31);
        const uint32_t taken = static_cast<uint32_t>((start >> 1) >> (63 - (e & 31)));
        distance = (e >> 10) + ((taken & ((1u << ((e >> 5) & 15)) - 1)) << ((e >> 7) & 4));
        if (e & (1u << 9)) lowDistance();
      }
      length += (distance >= lz::kLongDistance1) + (distance >= lz::kLongDistance2);
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = distance;
    } else if (s >= static_cast<uint32_t>(lz::kShortDistanceFirst)) {
      uint32_t i = s - lz::kShortDistanceFirst;
      distance = lz::kShortDistanceBase[i] + 1 + bits.Read(lz::kShortDistanceBits[i]);
      length = lz::kShortDistanceLength;
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = distance;
    } else if (s >= static_cast<uint32_t>(lz::kRecentDistanceFirst)) {
      // The chosen distance moves to the front, the ones before it one place
      // back (selections: fewer instructions than a jump table).
      const uint32_t i = s - lz::kRecentDistanceFirst;
      distance = i == 0 ? rep0 : i == 1 ? rep1 : i == 2 ? rep2 : rep3;
      rep3 = i >= 3 ? rep2 : rep3;
      rep2 = i >= 2 ? rep1 : rep2;
      rep1 = i >= 1 ? rep0 : rep1;
      rep0 = distance;
      bits.RefillIfNarrow();
      uint32_t lc = bits.Symbol(RepeatLengthTable);
      length = lz::kLengthBase[lc] + lz::kRepeatMinLength + bits.ReadAny(lz::kLengthBits[lc]);
    } else if (s == static_cast<uint32_t>(lz::kRepeatLastMatch)) {
      if (prevLength == 0) return true;
      distance = prevDistance;
      length = prevLength;
    } else {
      stop =
          s == static_cast<uint32_t>(lz::kEndOfBlock) ? RunStop::EndOfBlock : RunStop::FilterRecord;
      return false;
    }
    prevDistance = distance;
    prevLength = length;
    if (length >= room) {
      // The copy would reach the first unflushed byte: flush first (rare; the
      // loop's checks leave at least 260 bytes, and 260 is the longest copy).
      // The 64-bit loop flushes after it has stored its state, so that it
      // makes no calls and keeps that state in registers.
      if constexpr (!kNarrow) {
        pendingDistance = distance;
        pendingLength = length;
        return false;
      }
      WritePos = w;
      FlushWindow();
      room = FlushedPos != w ? ((FlushedPos - w) & kWindowMask) : kWindowSize;
      if (length >= room) {
        stop = RunStop::Blocked;
        return false;
      }
    }
    CopyInWindow(window, w, distance, length);
    w = (w + length) & kWindowMask;
    room -= length;
    return true;
  };

  // The first symbol is due (the caller made its checks); the following ones
  // run while the same checks would pass.
  do {
    bits.Refill();
    uint32_t s = mainSymbol();
    if (s < 256) {
      window[w] = static_cast<uint8_t>(s);
      w = (w + 1) & kWindowMask;
      --room;
      if constexpr (kNarrow) continue;
      // A 64-bit buffer still holds at least 41 bits: the next symbol and
      // whatever it reads before its own refill (a length's extra bits, a
      // repeat-length symbol with its extra bits, a short distance) fit in
      // them, so literals come two per refill and per loop check.
      if (room < kFlushMargin) continue;
      s = mainSymbol();
      if (s < 256) {
        window[w] = static_cast<uint8_t>(s);
        w = (w + 1) & kWindowMask;
        --room;
        continue;
      }
      if (!other(s)) break;
      continue;
    }
    if (!other(s)) break;
  } while (room >= kFlushMargin && bits.Next - in <= border);

  uint32_t bitPos = static_cast<uint32_t>(bits.Next - in) * 8 - bits.Count;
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
  if constexpr (!kNarrow) {
    if (pendingLength != 0) {
      FlushWindow();
      room = FlushedPos != w ? ((FlushedPos - w) & kWindowMask) : kWindowSize;
      if (pendingLength >= room) return RunStop::Blocked;
      CopyInWindow(window, w, pendingDistance, pendingLength);
      WritePos = (w + pendingLength) & kWindowMask;
      return RunStop::Limit;
    }
  }
  return stop;
}

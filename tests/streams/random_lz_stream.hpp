// Generator of random valid LZ packed streams with their exact output.
//
// Tables are random complete (sometimes incomplete) prefix codes over random
// symbol subsets, with code lengths up to 15 bits, so both the direct lookup
// and the long-code path of the decoder are taken. Symbols are drawn from
// what the tables can express: literals, all match kinds, 258, the
// low-distance repeat code, distances reaching anywhere in the window, new
// tables mid-entry (absolute or as changes) and solid continuation with and
// without a table section. Filter records and PPM blocks are not generated.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/streams/lz_stream_writer.hpp"

namespace lztest {

struct RandomEntry {
  std::vector<uint8_t> Packed;
  std::vector<uint8_t> Expected;
};

class RandomLzStream {
 public:
  explicit RandomLzStream(uint32_t seed) : Rng(seed) { Writer.NonSolidStart(); }

  // One entry of about symbols symbols. solid = false restarts the state as
  // the decoder's non-solid start does (the window content stays).
  RandomEntry Entry(int symbols, bool solid) {
    if (!solid) {
      Writer.NonSolidStart();
      NeedTables = true;
    }
    Writer.BeginEntry();
    if (NeedTables) Writer.Tables(RandomTableSet(), Chance(3));
    for (int n = 0; n < symbols; ++n) {
      if (Chance(400)) {
        Writer.EndOfBlock(true);
        Writer.Tables(RandomTableSet(), Chance(2));
      }
      RandomSymbol();
    }
    NeedTables = Chance(2);
    Writer.EndOfBlock(false, NeedTables);
    return {Writer.Bits.Bytes, Writer.Expected};
  }

  LzStreamWriter Writer;

 private:
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(Rng); }

  // Lengths of a random prefix code for the given symbols (at least one).
  void RandomCode(const std::vector<int>& symbols, uint8_t* lengths) {
    if (symbols.size() == 1) {
      lengths[symbols[0]] = 1;
      return;
    }
    std::vector<int> depths{0};
    bool skewed = Chance(3);
    while (depths.size() < symbols.size()) {
      size_t pick = Below(static_cast<uint32_t>(depths.size()));
      if (skewed) {
        // Split the deepest splittable leaf: long codes.
        size_t best = depths.size();
        for (size_t k = 0; k < depths.size(); ++k) {
          if (depths[k] < 15 && (best == depths.size() || depths[k] > depths[best])) best = k;
        }
        if (!Chance(4)) pick = best;
      }
      if (depths[pick] >= 15) continue;
      int d = depths[pick] + 1;
      depths[pick] = d;
      depths.push_back(d);
    }
    std::shuffle(depths.begin(), depths.end(), Rng);
    for (size_t k = 0; k < symbols.size(); ++k)
      lengths[symbols[k]] = static_cast<uint8_t>(depths[k]);
    // Sometimes leave a code unused (an incomplete code).
    if (symbols.size() > 2 && Chance(4)) {
      int drop = symbols[Below(static_cast<uint32_t>(symbols.size()))];
      if (drop != lz::kEndOfBlock) lengths[drop] = 0;
    }
  }

  std::vector<int> Subset(int count, int minSize, int exclude) {
    std::vector<int> all;
    for (int s = 0; s < count; ++s) {
      if (s != exclude) all.push_back(s);
    }
    std::shuffle(all.begin(), all.end(), Rng);
    int n = minSize + static_cast<int>(Below(static_cast<uint32_t>(all.size() - minSize + 1)));
    all.resize(n);
    return all;
  }

  std::vector<uint8_t> RandomTableSet() {
    std::vector<uint8_t> lengths(lz::kTableLengthsTotal, 0);
    std::vector<int> main = Subset(lz::kMainSymbols, 2, lz::kFilterRecord);
    if (std::find(main.begin(), main.end(), lz::kEndOfBlock) == main.end()) {
      main.push_back(lz::kEndOfBlock);
    }
    RandomCode(main, lengths.data() + lz::kMainLengthsAt);
    RandomCode(Subset(lz::kDistanceSymbols, 1, -1), lengths.data() + lz::kDistanceLengthsAt);
    RandomCode(Subset(lz::kLowDistanceSymbols, 1, -1), lengths.data() + lz::kLowDistanceLengthsAt);
    RandomCode(Subset(lz::kRepeatLengthSymbols, 1, -1),
               lengths.data() + lz::kRepeatLengthLengthsAt);
    return lengths;
  }

  std::vector<int> Used(int offset, int count) const {
    std::vector<int> used;
    for (int s = 0; s < count; ++s) {
      if (Writer.Has(offset, s)) used.push_back(s);
    }
    return used;
  }

  uint32_t RandomBits(int bits) { return bits == 0 ? 0 : Below(1u << bits); }

  void RandomSymbol() {
    std::vector<int> main = Used(lz::kMainLengthsAt, lz::kMainSymbols);
    main.erase(std::remove(main.begin(), main.end(), lz::kEndOfBlock), main.end());
    if (main.empty()) return;
    int s = main[Below(static_cast<uint32_t>(main.size()))];
    if (s < 256) {
      Writer.Literal(static_cast<uint8_t>(s));
    } else if (s == lz::kRepeatLastMatch) {
      Writer.RepeatLast();
    } else if (s >= lz::kMatchFirst) {
      int lc = s - lz::kMatchFirst;
      uint32_t raw = lz::kLengthBase[lc] + RandomBits(lz::kLengthBits[lc]);
      std::vector<int> codes = Used(lz::kDistanceLengthsAt, lz::kDistanceSymbols);
      int dc = codes[Below(static_cast<uint32_t>(codes.size()))];
      int bits = lz::kDistanceSlots.Bits[dc];
      uint32_t extra = RandomBits(bits);
      bool repeatCode = false;
      if (dc >= lz::kLowDistanceMinCode) {
        uint32_t low;
        if (Writer.LowRepeat > 0) {
          low = Writer.LastLow;
        } else {
          std::vector<int> lows = Used(lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols);
          int l = lows[Below(static_cast<uint32_t>(lows.size()))];
          repeatCode = l == lz::kLowDistanceRepeat;
          low = repeatCode ? Writer.LastLow : static_cast<uint32_t>(l);
        }
        extra = (extra & ~15u) | low;
      }
      uint32_t distance = lz::kDistanceSlots.Base[dc] + 1 + extra;
      uint32_t bonus = (distance >= lz::kLongDistance1) + (distance >= lz::kLongDistance2);
      Writer.Match(raw + lz::kMatchMinLength + bonus, distance, repeatCode);
    } else if (s >= lz::kShortDistanceFirst) {
      int i = s - lz::kShortDistanceFirst;
      Writer.ShortMatch(lz::kShortDistanceBase[i] + 1 + RandomBits(lz::kShortDistanceBits[i]));
    } else {
      std::vector<int> codes = Used(lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols);
      int lc = codes[Below(static_cast<uint32_t>(codes.size()))];
      uint32_t raw = lz::kLengthBase[lc] + RandomBits(lz::kLengthBits[lc]);
      Writer.Recent(s - lz::kRecentDistanceFirst, raw + lz::kRepeatMinLength);
    }
  }

  std::mt19937 Rng;
  bool NeedTables = true;
};

}  // namespace lztest

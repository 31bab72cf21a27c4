// Pre-code symbols: 0..15 a length (or a change), 16/17 repeat the previous
// length 3..10 / 11..138 times, 18/19 zero lengths 3..10 / 11..138 times.
#include "pack/code_length_writer.hpp"

#include <vector>

#include "pack/huffman_builder.hpp"

namespace {

struct PreSymbol {
  uint8_t Symbol;
  uint8_t Extra;  // run count minus its base
};

std::vector<PreSymbol> PreSymbols(const uint8_t* lengths, const uint8_t* previous, bool delta) {
  std::vector<PreSymbol> out;
  const int n = lz::kTableLengthsTotal;
  for (int i = 0; i < n;) {
    int run = 1;
    while (i + run < n && lengths[i + run] == lengths[i]) ++run;
    const uint8_t value = lengths[i];
    if (value == 0 && run >= lz::kRunShortBase) {
      // The run codes set lengths, not changes, also in delta mode.
      int r = run > 138 ? 138 : run;
      if (r >= lz::kRunLongBase) {
        out.push_back({lz::kZerosLong, static_cast<uint8_t>(r - lz::kRunLongBase)});
      } else {
        out.push_back({lz::kZerosShort, static_cast<uint8_t>(r - lz::kRunShortBase)});
      }
      i += r;
      continue;
    }
    // One value, then repeats of it.
    uint8_t base = delta ? previous[i] : 0;
    out.push_back({static_cast<uint8_t>((value - base) & 15), 0});
    ++i;
    --run;
    if (delta) {
      // Unchanged lengths cost a short change symbol each; a repeat only pays
      // when the run is long and the lengths differ from the previous ones.
      int changed = 0;
      for (int k = 0; k < run; ++k) changed += lengths[i + k] != previous[i + k];
      if (changed * 2 < run) continue;
    }
    while (run >= lz::kRunShortBase) {
      int r = run > 138 ? 138 : run;
      if (r >= lz::kRunLongBase) {
        out.push_back({lz::kRepeatPrevLong, static_cast<uint8_t>(r - lz::kRunLongBase)});
      } else {
        out.push_back({lz::kRepeatPrevShort, static_cast<uint8_t>(r - lz::kRunShortBase)});
      }
      i += r;
      run -= r;
    }
  }
  return out;
}

int ExtraBits(int symbol) {
  if (symbol == lz::kRepeatPrevShort || symbol == lz::kZerosShort) return lz::kRunShortBits;
  if (symbol == lz::kRepeatPrevLong || symbol == lz::kZerosLong) return lz::kRunLongBits;
  return 0;
}

struct Section {
  std::vector<PreSymbol> Symbols;
  uint8_t PreLengths[lz::kPreCodeSymbols];
};

Section Plan(const uint8_t* lengths, const uint8_t* previous, bool delta) {
  Section s;
  s.Symbols = PreSymbols(lengths, previous, delta);
  uint32_t counts[lz::kPreCodeSymbols] = {};
  for (const PreSymbol& p : s.Symbols) counts[p.Symbol]++;
  BuildHuffmanLengths(counts, lz::kPreCodeSymbols, lz::kMaxCodeLength, s.PreLengths);
  return s;
}

// The pre-code lengths with 4 bits each; 15 is escaped, zero runs of 3..17
// become 15 and the run length minus 2.
template <typename Out>
void PutPreLengths(const uint8_t* pre, Out put) {
  for (int i = 0; i < lz::kPreCodeSymbols;) {
    if (pre[i] == 0) {
      int run = 1;
      while (i + run < lz::kPreCodeSymbols && pre[i + run] == 0) ++run;
      if (run > 17) run = 17;
      if (run >= 3) {
        put(lz::kPreCodeEscape, 4);
        put(static_cast<uint32_t>(run - lz::kPreCodeZeroRunBias), 4);
        i += run;
        continue;
      }
    }
    if (pre[i] == lz::kPreCodeEscape) {
      put(lz::kPreCodeEscape, 4);
      put(0, 4);
    } else {
      put(pre[i], 4);
    }
    ++i;
  }
}

uint32_t SectionBits(const Section& s) {
  uint32_t bits = lz::kBlockHeaderBits;
  PutPreLengths(s.PreLengths, [&](uint32_t, int n) { bits += n; });
  for (const PreSymbol& p : s.Symbols) bits += s.PreLengths[p.Symbol] + ExtraBits(p.Symbol);
  return bits;
}

}  // namespace

uint32_t TableSectionBits(const uint8_t* lengths, const uint8_t* previous, bool delta) {
  return SectionBits(Plan(lengths, previous, delta));
}

void WriteTableSection(BitWriter& writer, const uint8_t* lengths, const uint8_t* previous,
                       bool delta) {
  Section s = Plan(lengths, previous, delta);
  writer.AlignToByte();
  writer.WriteBits(delta ? 1 : 0, lz::kBlockHeaderBits);  // bit 15 clear: an LZ block
  PutPreLengths(s.PreLengths, [&](uint32_t v, int n) { writer.WriteBits(v, n); });
  uint16_t codes[lz::kPreCodeSymbols];
  BuildCanonicalCodes(s.PreLengths, lz::kPreCodeSymbols, codes);
  for (const PreSymbol& p : s.Symbols) {
    writer.WriteBits(codes[p.Symbol], s.PreLengths[p.Symbol]);
    int extra = ExtraBits(p.Symbol);
    if (extra) writer.WriteBits(p.Extra, extra);
  }
}

bool WriteSmallestTableSection(BitWriter& writer, const uint8_t* lengths, const uint8_t* previous) {
  bool delta =
      TableSectionBits(lengths, previous, true) < TableSectionBits(lengths, previous, false);
  WriteTableSection(writer, lengths, previous, delta);
  return delta;
}

// Pre-code symbols: 0..15 a length (or a change), 16/17 repeat the previous
// length 3..10 / 11..138 times, 18/19 zero lengths 3..10 / 11..138 times.
#include "pack/code_length_writer.hpp"

#include <cstring>

#include "pack/huffman_builder.hpp"

namespace {

struct PreSymbol {
  uint8_t Symbol;
  uint8_t Extra;  // run count minus its base
};

// Each symbol stands for at least one length.
constexpr int kMaxPreSymbols = lz::kTableLengthsTotal;

struct Section {
  PreSymbol Symbols[kMaxPreSymbols];
  int Count = 0;
  uint8_t PreLengths[lz::kPreCodeSymbols];
};

void PreSymbols(const uint8_t* lengths, const uint8_t* previous, bool delta, Section& section) {
  PreSymbol* const out = section.Symbols;
  int count = 0;
  auto push = [&](uint8_t symbol, uint8_t extra) { out[count++] = {symbol, extra}; };
  const int n = lz::kTableLengthsTotal;
  for (int i = 0; i < n;) {
    int run = 1;
    while (i + run < n && lengths[i + run] == lengths[i]) ++run;
    const uint8_t value = lengths[i];
    if (value == 0 && run >= lz::kRunShortBase) {
      // The run codes set lengths, not changes, also in delta mode.
      int r = run > 138 ? 138 : run;
      if (r >= lz::kRunLongBase) {
        push(lz::kZerosLong, static_cast<uint8_t>(r - lz::kRunLongBase));
      } else {
        push(lz::kZerosShort, static_cast<uint8_t>(r - lz::kRunShortBase));
      }
      i += r;
      continue;
    }
    // One value, then repeats of it.
    uint8_t base = delta ? previous[i] : 0;
    push(static_cast<uint8_t>((value - base) & 15), 0);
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
        push(lz::kRepeatPrevLong, static_cast<uint8_t>(r - lz::kRunLongBase));
      } else {
        push(lz::kRepeatPrevShort, static_cast<uint8_t>(r - lz::kRunShortBase));
      }
      i += r;
      run -= r;
    }
  }
  section.Count = count;
}

int ExtraBits(int symbol) {
  if (symbol == lz::kRepeatPrevShort || symbol == lz::kZerosShort) return lz::kRunShortBits;
  if (symbol == lz::kRepeatPrevLong || symbol == lz::kZerosLong) return lz::kRunLongBits;
  return 0;
}

void Plan(const uint8_t* lengths, const uint8_t* previous, bool delta, Section& s) {
  PreSymbols(lengths, previous, delta, s);
  uint32_t counts[lz::kPreCodeSymbols] = {};
  for (int i = 0; i < s.Count; ++i) counts[s.Symbols[i].Symbol]++;
  BuildHuffmanLengths(counts, lz::kPreCodeSymbols, lz::kMaxCodeLength, s.PreLengths);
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
  for (int i = 0; i < s.Count; ++i) {
    const PreSymbol& p = s.Symbols[i];
    bits += s.PreLengths[p.Symbol] + ExtraBits(p.Symbol);
  }
  return bits;
}

void WritePlanned(BitWriter& writer, const Section& s, bool delta) {
  writer.AlignToByte();
  writer.WriteBits(delta ? 1 : 0, lz::kBlockHeaderBits);  // bit 15 clear: an LZ block
  PutPreLengths(s.PreLengths, [&](uint32_t v, int n) { writer.WriteBits(v, n); });
  uint16_t codes[lz::kPreCodeSymbols];
  BuildCanonicalCodes(s.PreLengths, lz::kPreCodeSymbols, codes);
  for (int i = 0; i < s.Count; ++i) {
    const PreSymbol& p = s.Symbols[i];
    writer.WriteBits(codes[p.Symbol], s.PreLengths[p.Symbol]);
    int extra = ExtraBits(p.Symbol);
    if (extra) writer.WriteBits(p.Extra, extra);
  }
}

bool AllZero(const uint8_t* lengths) {
  static const uint8_t kZeros[lz::kTableLengthsTotal] = {};
  return memcmp(lengths, kZeros, sizeof(kZeros)) == 0;
}

}  // namespace

uint32_t TableSectionBits(const uint8_t* lengths, const uint8_t* previous, bool delta) {
  Section s;
  Plan(lengths, previous, delta, s);
  return SectionBits(s);
}

bool WriteSmallestTableSection(BitWriter& writer, const uint8_t* lengths, const uint8_t* previous) {
  // Against all-zero lengths (the first block of a stream) both forms send
  // the same symbols, and plain lengths win the tie: only they are planned.
  Section plain;
  Plan(lengths, previous, false, plain);
  if (!AllZero(previous)) {
    Section changes;
    Plan(lengths, previous, true, changes);
    if (SectionBits(changes) < SectionBits(plain)) {
      WritePlanned(writer, changes, true);
      return true;
    }
  }
  WritePlanned(writer, plain, false);
  return false;
}

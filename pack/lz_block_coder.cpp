// One LZ block: the tokens become symbols (replaying the coder state), the
// four tables are built from their counts, the table section is written in
// its smaller form, then the symbols and the end-of-block code with the bits
// that tell the decoder what follows.
#include <cstring>

#include "pack/code_length_writer.hpp"
#include "pack/huffman_builder.hpp"
#include "pack/lz_encoder.hpp"

namespace {

// Long-distance matches whose low 4 bits repeat: the low-distance symbol 16
// makes the decoder reuse the last low value for the next 15 such matches
// too. It is used only for a run of 16 (or a run reaching the end of the
// block, where the decoder's repeat state is reset by the next table section).
void MarkLowRepeats(std::vector<LzSymbol>& symbols) {
  constexpr int kRun = lz::kLowDistanceRepeatCount + 1;
  std::vector<size_t> lows;
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i].Low != LzSymbol::kNone) lows.push_back(i);
  }
  uint8_t last = 0;  // the decoder's LastLowDist after a table section
  for (size_t j = 0; j < lows.size();) {
    size_t run = 0;
    while (j + run < lows.size() && run < kRun && symbols[lows[j + run]].Low == last) ++run;
    if (run == kRun || (run >= 4 && j + run == lows.size())) {
      symbols[lows[j]].Low = lz::kLowDistanceRepeat;
      for (size_t k = 1; k < run; ++k) symbols[lows[j + k]].Low = LzSymbol::kImplicitLow;
      j += run;
    } else {
      last = symbols[lows[j]].Low;
      ++j;
    }
  }
}

}  // namespace

void LzEncoder::EncodeBlock(const std::vector<LzToken>& tokens, bool last, BitWriter& out) {
  if (TokenLog) TokenLog->insert(TokenLog->end(), tokens.begin(), tokens.end());
  std::vector<LzSymbol> symbols;
  symbols.reserve(tokens.size());
  for (const LzToken& t : tokens) symbols.push_back(MakeSymbol(t, state_));
  MarkLowRepeats(symbols);

  uint32_t counts[lz::kTableLengthsTotal] = {};
  uint32_t* mainCounts = counts + lz::kMainLengthsAt;
  uint32_t* distCounts = counts + lz::kDistanceLengthsAt;
  uint32_t* lowCounts = counts + lz::kLowDistanceLengthsAt;
  uint32_t* repCounts = counts + lz::kRepeatLengthLengthsAt;
  for (const LzSymbol& s : symbols) {
    mainCounts[s.Main]++;
    if (s.RepeatLength != LzSymbol::kNone) repCounts[s.RepeatLength]++;
    if (s.DistanceCode != LzSymbol::kNone) distCounts[s.DistanceCode]++;
    if (s.Low <= lz::kLowDistanceRepeat) lowCounts[s.Low]++;
  }
  mainCounts[lz::kEndOfBlock]++;

  uint8_t lengths[lz::kTableLengthsTotal];
  BuildHuffmanLengths(mainCounts, lz::kMainSymbols, lz::kMaxCodeLength,
                      lengths + lz::kMainLengthsAt);
  BuildHuffmanLengths(distCounts, lz::kDistanceSymbols, lz::kMaxCodeLength,
                      lengths + lz::kDistanceLengthsAt);
  BuildHuffmanLengths(lowCounts, lz::kLowDistanceSymbols, lz::kMaxCodeLength,
                      lengths + lz::kLowDistanceLengthsAt);
  BuildHuffmanLengths(repCounts, lz::kRepeatLengthSymbols, lz::kMaxCodeLength,
                      lengths + lz::kRepeatLengthLengthsAt);
  uint16_t codes[lz::kTableLengthsTotal];
  BuildCanonicalCodes(lengths + lz::kMainLengthsAt, lz::kMainSymbols, codes + lz::kMainLengthsAt);
  BuildCanonicalCodes(lengths + lz::kDistanceLengthsAt, lz::kDistanceSymbols,
                      codes + lz::kDistanceLengthsAt);
  BuildCanonicalCodes(lengths + lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols,
                      codes + lz::kLowDistanceLengthsAt);
  BuildCanonicalCodes(lengths + lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols,
                      codes + lz::kRepeatLengthLengthsAt);

  if (WriteSmallestTableSection(out, lengths, previousLengths_)) stats_.DeltaTableSections++;
  stats_.TableSections++;
  memcpy(previousLengths_, lengths, sizeof(previousLengths_));
  memcpy(lastLengths_, lengths, sizeof(lastLengths_));
  haveLastLengths_ = true;

  const uint8_t* mainLen = lengths + lz::kMainLengthsAt;
  const uint16_t* mainCode = codes + lz::kMainLengthsAt;
  for (const LzSymbol& s : symbols) {
    out.WriteBits(mainCode[s.Main], mainLen[s.Main]);
    stats_.MainSymbols[s.Main]++;
    if (s.Main == lz::kFilterRecord) {
      for (uint8_t b : records_[s.DistanceExtra].Bytes) out.WriteBits(b, 8);
      continue;
    }
    if (s.RepeatLength != LzSymbol::kNone) {
      int at = lz::kRepeatLengthLengthsAt + s.RepeatLength;
      out.WriteBits(codes[at], lengths[at]);
    }
    if (s.LengthBits) out.WriteBits(s.LengthExtra, s.LengthBits);
    if (s.DistanceCode != LzSymbol::kNone) {
      int at = lz::kDistanceLengthsAt + s.DistanceCode;
      out.WriteBits(codes[at], lengths[at]);
    }
    if (s.DistanceBits) out.WriteBits(s.DistanceExtra, s.DistanceBits);
    if (s.Low <= lz::kLowDistanceRepeat) {
      int at = lz::kLowDistanceLengthsAt + s.Low;
      out.WriteBits(codes[at], lengths[at]);
      if (s.Low == lz::kLowDistanceRepeat) stats_.LowDistanceRepeats++;
    }
  }
  out.WriteBits(mainCode[lz::kEndOfBlock], mainLen[lz::kEndOfBlock]);
  stats_.MainSymbols[lz::kEndOfBlock]++;
  if (last) {
    // End of the entry; a solid successor starts with a table section.
    out.WriteBits(1, 2);
  } else {
    out.WriteBits(1, 1);  // new tables follow
  }
}

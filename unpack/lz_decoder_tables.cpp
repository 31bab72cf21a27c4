// The table section of a block: the block header (LZ or PPM), the pre-code
// and the 404 code lengths of the four LZ tables, sent as plain lengths or as
// changes (modulo 16) to the previous table set.
#include <cstring>

#include "unpack/lz_decoder.hpp"

bool LzDecoder::ReadCodeLengths() {
  if (Input.BytePos > Input.Filled - 25 && !Input.Refill()) return false;
  Input.AlignToByte();
  uint32_t flags = Input.Peek16();
  if (flags & lz::kBlockPpmFlag) {
    // The flag bit belongs to the PPM block header byte; nothing is skipped.
    PpmBlock = true;
    return StartPpmBlock();
  }
  PpmBlock = false;
  LowDistRepeat = 0;
  LastLowDist = 0;
  if (!(flags & lz::kBlockKeepLengthsFlag)) memset(PreviousLengths, 0, sizeof(PreviousLengths));
  Input.Skip(lz::kBlockHeaderBits);

  uint8_t preLengths[lz::kPreCodeSymbols];
  for (int i = 0; i < lz::kPreCodeSymbols;) {
    uint32_t v = Input.ReadBits(lz::kPreCodeLengthBits);
    if (v == lz::kPreCodeEscape) {
      uint32_t zeros = Input.ReadBits(lz::kPreCodeLengthBits);
      if (zeros == 0) {
        preLengths[i++] = lz::kPreCodeEscape;
      } else {
        for (zeros += lz::kPreCodeZeroRunBias; zeros > 0 && i < lz::kPreCodeSymbols; --zeros) {
          preLengths[i++] = 0;
        }
      }
    } else {
      preLengths[i++] = static_cast<uint8_t>(v);
    }
  }
  BuildTable(preLengths, lz::kPreCodeSymbols, PreCodeTable);

  uint8_t lengths[lz::kTableLengthsTotal];
  for (int i = 0; i < lz::kTableLengthsTotal;) {
    if (Input.BytePos > Input.Filled - 5 && !Input.Refill()) return false;
    uint32_t s = DecodeSymbol(Input, PreCodeTable);
    if (s < 16) {
      lengths[i] = static_cast<uint8_t>((s + PreviousLengths[i]) & 15);
      ++i;
      continue;
    }
    bool shortRun = s == lz::kRepeatPrevShort || s == lz::kZerosShort;
    uint32_t count = shortRun ? Input.ReadBits(lz::kRunShortBits) + lz::kRunShortBase
                              : Input.ReadBits(lz::kRunLongBits) + lz::kRunLongBase;
    uint8_t value = 0;
    if (s == lz::kRepeatPrevShort || s == lz::kRepeatPrevLong) {
      // A repeat with no previous length cannot come from a valid stream.
      if (i == 0) return false;
      value = lengths[i - 1];
    }
    for (; count > 0 && i < lz::kTableLengthsTotal; --count) lengths[i++] = value;
  }
  TablesValid = true;
  if (Input.BytePos > Input.Filled) return false;

  BuildTable(lengths + lz::kMainLengthsAt, lz::kMainSymbols, MainTable);
  BuildTable(lengths + lz::kDistanceLengthsAt, lz::kDistanceSymbols, DistanceTable);
  BuildWideQuickTables();
  BuildTable(lengths + lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols, LowDistanceTable);
  BuildTable(lengths + lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols, RepeatLengthTable);
  memcpy(PreviousLengths, lengths, sizeof(PreviousLengths));
  return true;
}

void LzDecoder::BuildWideQuickTables() {
  if constexpr (!kNarrowBits) {
    for (uint32_t p = 0; p < (1u << HuffmanTable::kQuickBits); ++p) {
      uint32_t q = DistanceTable.Quick[p];
      WideQuick[p] = q & 15 ? DistanceSlotEntry(q >> 4, q & 15) : 0;
      q = MainTable.Quick[p];
      WideQuick[kQuickEntries + p] = q & 15 ? MainSymbolEntry(q >> 4, q & 15) : 0;
    }
  }
}

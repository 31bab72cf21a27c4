// Test-side writer of LZ packed streams, with a reference model of the output.
//
// LzStreamWriter emits table sections and symbols bit by bit (exactly the
// format the decoder reads) and at the same time applies each symbol to its
// own 4 MiB window, so that Expected holds the bytes a correct decoder must
// produce. It keeps the decoder-side state (recent distances, the last match,
// the low-distance repeat, the previous code lengths, the window) across
// entries, so solid sequences are written by calling BeginEntry again.
//
// It is independent of the decoder under test (only the format constants of
// unpack/lz_tables.hpp are shared) and of the packer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "unpack/lz_tables.hpp"

namespace lztest {

class TestBitWriter {
 public:
  // Appends the low n bits of value, most significant first (n = 0..32).
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) PutBit((value >> i) & 1);
  }
  void PutBit(uint32_t bit) {
    if (BitCount % 8 == 0) Bytes.push_back(0);
    if (bit) Bytes.back() |= static_cast<uint8_t>(0x80 >> (BitCount % 8));
    ++BitCount;
  }
  void AlignToByte() {
    while (BitCount % 8 != 0) PutBit(0);
  }
  std::vector<uint8_t> Bytes;
  uint64_t BitCount = 0;
};

// Canonical codes for a set of lengths, as the decoder assigns them: by
// length, then by symbol number. Codes of absent symbols are 0.
inline std::vector<uint32_t> CanonicalCodes(const uint8_t* lengths, int count) {
  uint32_t lengthCount[16] = {};
  for (int i = 0; i < count; ++i) ++lengthCount[lengths[i] & 15];
  lengthCount[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int l = 1; l <= 15; ++l) {
    code = (code + lengthCount[l - 1]) << 1;
    next[l] = code;
  }
  std::vector<uint32_t> codes(count, 0);
  for (int i = 0; i < count; ++i) {
    int l = lengths[i] & 15;
    if (l != 0) codes[i] = next[l]++;
  }
  return codes;
}

// Lengths of a complete code in which every one of count symbols occurs:
// 2^L - count symbols get L - 1 bits, the rest L bits (count >= 2).
inline std::vector<uint8_t> FlatLengths(int count) {
  int l = 1;
  while ((1 << l) < count) ++l;
  int shorter = (1 << l) - count;
  std::vector<uint8_t> lengths(count, static_cast<uint8_t>(l));
  for (int i = 0; i < shorter; ++i) lengths[i] = static_cast<uint8_t>(l - 1);
  return lengths;
}

// A table set in which every symbol of every table occurs.
inline std::vector<uint8_t> FullTableSet() {
  std::vector<uint8_t> all;
  for (int count : {lz::kMainSymbols, lz::kDistanceSymbols, lz::kLowDistanceSymbols,
                    lz::kRepeatLengthSymbols}) {
    std::vector<uint8_t> part = FlatLengths(count);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

class LzStreamWriter {
 public:
  LzStreamWriter() : Window(lz::kWindowSize, 0) {}

  // Starts the packed data of a new entry; the decoder state is kept (solid).
  void BeginEntry() {
    Bits = TestBitWriter();
    Expected.clear();
  }
  // Forgets everything, as a non-solid start of the decoder does.
  void NonSolidStart() {
    for (uint32_t& d : RecentDistances) d = 0;
    PrevDistance = PrevLength = 0;
    LowRepeat = LastLow = 0;
    Previous.assign(lz::kTableLengthsTotal, 0);
    Lengths.assign(lz::kTableLengthsTotal, 0);
    WritePos = 0;
    BeginEntry();
  }

  // One pre-code symbol of a table section with the extra bits of a run code.
  struct PreCodeItem {
    int Symbol;
    uint32_t Extra;
  };

  // A table section with the given 404 lengths. delta: sent as changes to the
  // previous lengths (bit 14). runs: use the pre-code's run codes 16..19.
  void Tables(const std::vector<uint8_t>& lengths, bool delta, bool runs = true) {
    const std::vector<uint8_t> previous =
        delta ? Previous : std::vector<uint8_t>(lz::kTableLengthsTotal, 0);
    std::vector<PreCodeItem> items;
    int i = 0;
    const int total = lz::kTableLengthsTotal;
    while (i < total) {
      int run = 1;
      while (i + run < total && lengths[i + run] == lengths[i]) ++run;
      bool zeros = lengths[i] == 0;
      bool repeat = i > 0 && lengths[i] == lengths[i - 1];
      if (runs && run >= 3 && (zeros || repeat)) {
        int n = run > 138 ? 138 : run;
        if (n >= 11) {
          items.push_back({zeros ? lz::kZerosLong : lz::kRepeatPrevLong, uint32_t(n - 11)});
        } else {
          items.push_back({zeros ? lz::kZerosShort : lz::kRepeatPrevShort, uint32_t(n - 3)});
        }
        i += n;
        continue;
      }
      items.push_back({(lengths[i] - previous[i]) & 15, 0});
      ++i;
    }
    // Pre-code: a flat complete code over the symbols used.
    std::vector<int> used;
    bool isUsed[lz::kPreCodeSymbols] = {};
    for (const PreCodeItem& item : items) isUsed[item.Symbol] = true;
    for (int s = 0; s < lz::kPreCodeSymbols; ++s) {
      if (isUsed[s]) used.push_back(s);
    }
    std::vector<uint8_t> preLengths(lz::kPreCodeSymbols, 0);
    if (used.size() == 1) {
      preLengths[used[0]] = 1;
    } else {
      std::vector<uint8_t> flat = FlatLengths(static_cast<int>(used.size()));
      for (size_t k = 0; k < used.size(); ++k) preLengths[used[k]] = flat[k];
    }
    TableSection(delta, preLengths, items);
    if (Lengths != lengths) Fail("table section does not give the lengths asked for");
  }

  // A table section from explicit pre-code lengths and items. The resulting
  // lengths follow the format's rules (runs stop at 404; a repeat at the very
  // start repeats 0). Items beyond the 404 lengths are not written.
  void TableSection(bool delta, const std::vector<uint8_t>& preLengths,
                    const std::vector<PreCodeItem>& items) {
    Bits.AlignToByte();
    Bits.Put(0, 1);
    Bits.Put(delta ? 1 : 0, 1);
    std::vector<uint8_t> previous =
        delta ? Previous : std::vector<uint8_t>(lz::kTableLengthsTotal, 0);
    WritePreCodeLengths(preLengths.data());
    std::vector<uint32_t> preCodes = CanonicalCodes(preLengths.data(), lz::kPreCodeSymbols);
    std::vector<uint8_t> lengths(lz::kTableLengthsTotal, 0);
    int i = 0;
    for (const PreCodeItem& item : items) {
      if (i >= lz::kTableLengthsTotal) break;
      if (preLengths[item.Symbol] == 0) Fail("pre-code symbol absent");
      Bits.Put(preCodes[item.Symbol], preLengths[item.Symbol]);
      int s = item.Symbol;
      if (s < 16) {
        lengths[i] = static_cast<uint8_t>((s + previous[i]) & 15);
        ++i;
        continue;
      }
      bool shortRun = s == lz::kRepeatPrevShort || s == lz::kZerosShort;
      Bits.Put(item.Extra, shortRun ? lz::kRunShortBits : lz::kRunLongBits);
      uint32_t count = item.Extra + (shortRun ? lz::kRunShortBase : lz::kRunLongBase);
      uint8_t value = 0;
      if ((s == lz::kRepeatPrevShort || s == lz::kRepeatPrevLong) && i > 0) value = lengths[i - 1];
      for (; count > 0 && i < lz::kTableLengthsTotal; --count) lengths[i++] = value;
    }
    SetLengths(lengths);
  }

  // The pre-code lengths as sent: 15 is escaped, runs of zeros may be packed.
  void WritePreCodeLengths(const uint8_t* preLengths) {
    for (int i = 0; i < lz::kPreCodeSymbols;) {
      if (preLengths[i] == 0) {
        int run = 1;
        while (i + run < lz::kPreCodeSymbols && preLengths[i + run] == 0) ++run;
        if (run >= 3) {
          int n = run > 17 ? 17 : run;
          Bits.Put(15, 4);
          Bits.Put(static_cast<uint32_t>(n - 2), 4);
          i += n;
          continue;
        }
      }
      if (preLengths[i] == 15) {
        Bits.Put(15, 4);
        Bits.Put(0, 4);
      } else {
        Bits.Put(preLengths[i], 4);
      }
      ++i;
    }
  }

  // Adopts lengths as the current tables (after a table section was written).
  void SetLengths(const std::vector<uint8_t>& lengths) {
    Lengths = lengths;
    Previous = lengths;
    LowRepeat = 0;
    LastLow = 0;
    const uint8_t* l = Lengths.data();
    MainCodes = CanonicalCodes(l + lz::kMainLengthsAt, lz::kMainSymbols);
    DistanceCodes = CanonicalCodes(l + lz::kDistanceLengthsAt, lz::kDistanceSymbols);
    LowCodes = CanonicalCodes(l + lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols);
    RepeatCodes = CanonicalCodes(l + lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols);
  }

  void Literal(uint8_t byte) {
    PutMain(byte);
    Put(byte);
  }

  // A 271..298 match producing exactly length bytes (the long-distance bonus
  // included) from distance 1..0x400000. lowRepeatCode: send the low bits as
  // the low-distance repeat symbol (they must equal the last low value).
  void Match(uint32_t length, uint32_t distance, bool lowRepeatCode = false) {
    uint32_t bonus = (distance >= lz::kLongDistance1) + (distance >= lz::kLongDistance2);
    if (length < lz::kMatchMinLength + bonus || length - bonus - lz::kMatchMinLength > 255) {
      return Fail("match length out of range");
    }
    int lc = LengthCode(length - bonus - lz::kMatchMinLength);
    if (distance < 1 || distance > lz::kWindowSize) return Fail("distance out of range");
    uint32_t d = distance - 1;
    int dc = lz::kDistanceCodes - 1;
    while (lz::kDistanceSlots.Base[dc] > d) --dc;
    uint32_t extra = d - lz::kDistanceSlots.Base[dc];
    int bits = lz::kDistanceSlots.Bits[dc];

    PutMain(lz::kMatchFirst + lc);
    PutLengthExtra(length - bonus - lz::kMatchMinLength, lc);
    PutCode(DistanceCodes, lz::kDistanceLengthsAt, dc, "distance");
    if (bits > 0) {
      if (dc >= lz::kLowDistanceMinCode) {
        if (bits > lz::kLowDistanceBits) Bits.Put(extra >> 4, bits - lz::kLowDistanceBits);
        uint32_t low = extra & 15;
        if (LowRepeat > 0) {
          if (low != LastLow) return Fail("low bits fixed by a pending repeat");
          --LowRepeat;
        } else if (lowRepeatCode) {
          if (low != LastLow) return Fail("repeat code needs the last low value");
          PutCode(LowCodes, lz::kLowDistanceLengthsAt, lz::kLowDistanceRepeat, "low distance");
          LowRepeat = lz::kLowDistanceRepeatCount;
        } else {
          PutCode(LowCodes, lz::kLowDistanceLengthsAt, static_cast<int>(low), "low distance");
          LastLow = low;
        }
      } else {
        Bits.Put(extra, bits);
      }
    }
    PushDistance(distance);
    Copy(distance, length);
  }

  // 259..262: recent distance index, length 2..257.
  void Recent(int index, uint32_t length) {
    if (length < lz::kRepeatMinLength || length - lz::kRepeatMinLength > 255) {
      return Fail("repeat length out of range");
    }
    uint32_t distance = RecentDistances[index];
    for (int k = index; k > 0; --k) RecentDistances[k] = RecentDistances[k - 1];
    RecentDistances[0] = distance;
    PutMain(lz::kRecentDistanceFirst + index);
    int lc = LengthCode(length - lz::kRepeatMinLength);
    PutCode(RepeatCodes, lz::kRepeatLengthLengthsAt, lc, "repeat length");
    PutLengthExtra(length - lz::kRepeatMinLength, lc);
    Copy(distance, length);
  }

  // 263..270: length 2 from distance 1..256.
  void ShortMatch(uint32_t distance) {
    if (distance < 1 || distance > 256) return Fail("short distance out of range");
    uint32_t d = distance - 1;
    int i = lz::kShortDistanceCodes - 1;
    while (lz::kShortDistanceBase[i] > d) --i;
    PutMain(lz::kShortDistanceFirst + i);
    Bits.Put(d - lz::kShortDistanceBase[i], lz::kShortDistanceBits[i]);
    PushDistance(distance);
    Copy(distance, lz::kShortDistanceLength);
  }

  // 258.
  void RepeatLast() {
    PutMain(lz::kRepeatLastMatch);
    if (PrevLength != 0) Copy(PrevDistance, PrevLength);
  }

  // 256. newTables: bit 15 (a table section must follow). Otherwise the entry
  // ends; nextHasTables (bit 14) says whether the next solid entry starts with
  // a table section.
  void EndOfBlock(bool newTables, bool nextHasTables = false) {
    PutMain(lz::kEndOfBlock);
    if (newTables) {
      Bits.Put(1, 1);
    } else {
      Bits.Put(0, 1);
      Bits.Put(nextHasTables ? 1 : 0, 1);
    }
  }

  // 257 and the bytes of a filter record (its first byte, length and body).
  // The reference output does not apply filters.
  void FilterRecord(const std::vector<uint8_t>& record) {
    PutMain(lz::kFilterRecord);
    for (uint8_t byte : record) Bits.Put(byte, 8);
  }

  bool Has(int tableOffset, int symbol) const { return Lengths[tableOffset + symbol] != 0; }

  uint32_t RecentDistances[lz::kRecentDistances] = {};
  uint32_t PrevDistance = 0;
  uint32_t PrevLength = 0;
  uint32_t LowRepeat = 0;
  uint32_t LastLow = 0;

  TestBitWriter Bits;
  std::vector<uint8_t> Expected;  // output of the current entry
  std::string Error;              // first misuse, empty when all symbols were valid

  std::vector<uint8_t> Window;
  uint32_t WritePos = 0;

 private:
  static int LengthCode(uint32_t raw) {
    int lc = lz::kLengthCodes - 1;
    while (lz::kLengthBase[lc] > raw) --lc;
    return lc;
  }
  void PutLengthExtra(uint32_t raw, int lc) {
    if (lz::kLengthBits[lc]) Bits.Put(raw - lz::kLengthBase[lc], lz::kLengthBits[lc]);
  }
  void PutMain(int symbol) { PutCode(MainCodes, lz::kMainLengthsAt, symbol, "main"); }
  void PutCode(const std::vector<uint32_t>& codes, int offset, int symbol, const char* table) {
    int length = Lengths.empty() ? 0 : Lengths[offset + symbol];
    if (length == 0) return Fail(std::string("symbol absent from the ") + table + " table");
    Bits.Put(codes[symbol], length);
  }
  void PushDistance(uint32_t distance) {
    for (int k = lz::kRecentDistances - 1; k > 0; --k) RecentDistances[k] = RecentDistances[k - 1];
    RecentDistances[0] = distance;
  }
  void Put(uint8_t byte) {
    Window[WritePos] = byte;
    WritePos = (WritePos + 1) & lz::kWindowMask;
    Expected.push_back(byte);
  }
  void Copy(uint32_t distance, uint32_t length) {
    PrevDistance = distance;
    PrevLength = length;
    for (uint32_t i = 0; i < length; ++i) Put(Window[(WritePos - distance) & lz::kWindowMask]);
  }
  void Fail(const std::string& what) {
    if (Error.empty()) Error = what;
  }

  std::vector<uint8_t> Lengths;
  std::vector<uint8_t> Previous = std::vector<uint8_t>(lz::kTableLengthsTotal, 0);
  std::vector<uint32_t> MainCodes, DistanceCodes, LowCodes, RepeatCodes;
};

}  // namespace lztest

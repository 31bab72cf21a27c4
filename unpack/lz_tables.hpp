// Constants of the LZ block format, shared by the decoder (unpack/) and the
// encoder (pack/). Every number the stream format fixes lives here once:
// alphabet sizes, the meaning of the main symbols, the length and distance
// slots with their extra bits, the code-length section and the window size.
#pragma once
#include <cstdint>

namespace lz {

// Window: 4 MiB, positions wrap with the mask.
constexpr uint32_t kWindowSize = 0x400000;
constexpr uint32_t kWindowMask = kWindowSize - 1;

// Huffman codes have lengths 1..15 (0 = symbol absent).
constexpr int kMaxCodeLength = 15;

// Alphabets of one table set, in the order their code lengths are sent.
constexpr int kMainSymbols = 299;
constexpr int kDistanceSymbols = 60;
constexpr int kLowDistanceSymbols = 17;
constexpr int kRepeatLengthSymbols = 28;
constexpr int kTableLengthsTotal =
    kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kRepeatLengthSymbols;  // 404
// Offsets of each table's lengths inside the 404 lengths of a table set.
constexpr int kMainLengthsAt = 0;
constexpr int kDistanceLengthsAt = kMainLengthsAt + kMainSymbols;                    // 299
constexpr int kLowDistanceLengthsAt = kDistanceLengthsAt + kDistanceSymbols;         // 359
constexpr int kRepeatLengthLengthsAt = kLowDistanceLengthsAt + kLowDistanceSymbols;  // 376

// Main alphabet.
constexpr int kEndOfBlock = 256;
constexpr int kFilterRecord = 257;
constexpr int kRepeatLastMatch = 258;
constexpr int kRecentDistanceFirst = 259;  // 259..262: recent distance 0..3
constexpr int kRecentDistances = 4;
constexpr int kShortDistanceFirst = 263;  // 263..270: length 2, short distance
constexpr int kShortDistanceCodes = 8;
constexpr int kMatchFirst = 271;  // 271..298: length code 0..27, then a distance code
constexpr int kLengthCodes = 28;

// Block header (the 16 bits at the byte-aligned start of a table section).
constexpr uint32_t kBlockPpmFlag = 0x8000;          // the block is a PPM block
constexpr uint32_t kBlockKeepLengthsFlag = 0x4000;  // lengths are changes to the previous ones
constexpr int kBlockHeaderBits = 2;                 // bits an LZ block header consumes

// End-of-block symbol: the 1 or 2 bits that follow it.
constexpr uint32_t kEndNewTablesFlag = 0x8000;      // bit 15: new tables follow, entry goes on
constexpr uint32_t kEndNextHasTablesFlag = 0x4000;  // bit 14 (with bit 15 clear): entry ends;
                                                    // the next solid entry starts with tables

// Code-length section: the pre-code.
constexpr int kPreCodeSymbols = 20;
constexpr int kPreCodeLengthBits = 4;
constexpr int kPreCodeEscape = 15;  // followed by 4 bits z: 0 = length 15, else z + 2 zeros
constexpr int kPreCodeZeroRunBias = 2;
// Pre-code symbols 0..15 are lengths (added modulo 16 to the previous ones); then:
constexpr int kRepeatPrevShort = 16;  // previous length, ReadBits(3) + 3 times
constexpr int kRepeatPrevLong = 17;   // previous length, ReadBits(7) + 11 times
constexpr int kZerosShort = 18;       // ReadBits(3) + 3 zero lengths
constexpr int kZerosLong = 19;        // ReadBits(7) + 11 zero lengths
constexpr int kRunShortBits = 3;
constexpr int kRunShortBase = 3;
constexpr int kRunLongBits = 7;
constexpr int kRunLongBase = 11;

// Lengths.
constexpr uint8_t kLengthBase[kLengthCodes] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                               12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                               64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kLengthBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                               2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr int kMatchMinLength = 3;            // 271..298: base + extra + 3
constexpr int kRepeatMinLength = 2;           // 259..262: base + extra + 2
constexpr int kShortDistanceLength = 2;       // 263..270
constexpr uint32_t kLongDistance1 = 0x2000;   // 271..298: distance >= this adds 1 to the length
constexpr uint32_t kLongDistance2 = 0x40000;  // and >= this adds 1 more
// Longest copy an LZ symbol makes: 224 + 31 + 3 + 2.
constexpr int kMaxLzMatchLength = 260;

// Distances of 271..298 (distance = base + 1 + extra). Codes whose extra bits
// exceed kLowDistanceBits and whose code is above kLowDistanceMinCode send the
// low 4 bits through the low-distance table.
constexpr int kDistanceCodes = kDistanceSymbols;
constexpr int kLowDistanceBits = 4;
constexpr int kLowDistanceMinCode = 10;      // dc > 9 uses the low-distance table
constexpr int kLowDistanceRepeat = 16;       // low-distance symbol: repeat the last low value
constexpr int kLowDistanceRepeatCount = 15;  // ...for this many more distances

// Number of distance codes per extra-bit count 0..18.
constexpr uint8_t kDistanceCodesPerBits[19] = {4, 2, 2, 2, 2, 2, 2,  2, 2, 2,
                                               2, 2, 2, 2, 2, 2, 14, 0, 12};

struct DistanceSlots {
  uint32_t Base[kDistanceCodes];
  uint8_t Bits[kDistanceCodes];
};

constexpr DistanceSlots MakeDistanceSlots() {
  DistanceSlots slots{};
  uint32_t base = 0;
  int code = 0;
  for (int bits = 0; bits < 19; ++bits) {
    for (int k = 0; k < kDistanceCodesPerBits[bits]; ++k) {
      slots.Base[code] = base;
      slots.Bits[code] = static_cast<uint8_t>(bits);
      base += 1u << bits;
      ++code;
    }
  }
  return slots;
}

constexpr DistanceSlots kDistanceSlots = MakeDistanceSlots();
static_assert(kDistanceSlots.Base[4] == 4 && kDistanceSlots.Base[33] == 98304, "distance slots");
static_assert(kDistanceSlots.Base[34] == 131072 && kDistanceSlots.Base[48] == 1048576,
              "distance slots");
static_assert(kDistanceSlots.Base[59] + (1u << kDistanceSlots.Bits[59]) == kWindowSize,
              "the largest distance is the window size");

// The codes that use the low-distance table are those with kLowDistanceBits
// extra bits or more.
static_assert(kDistanceSlots.Bits[kLowDistanceMinCode - 1] < kLowDistanceBits &&
                  kDistanceSlots.Bits[kLowDistanceMinCode] == kLowDistanceBits,
              "low-distance codes");

// Short distances of 263..270 (distance = base + 1 + extra).
constexpr uint8_t kShortDistanceBase[kShortDistanceCodes] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortDistanceBits[kShortDistanceCodes] = {2, 2, 3, 4, 5, 6, 6, 6};

}  // namespace lz

// Constants of the PPM model that encoder and decoder share.
#pragma once
#include <cstdint>

namespace ppm {

constexpr int kMaxOrder = 64;
constexpr int kMaxFreq = 124;
constexpr int kBinScaleBits = 14;
constexpr uint32_t kBinScale = 1u << kBinScaleBits;  // 16384
constexpr int kInterval = 128;
constexpr int kPeriodBits = 7;
constexpr uint32_t kRangeTop = 1u << 24;
constexpr uint32_t kRangeBottom = 1u << 15;

// Initial escape probabilities of binary contexts.
constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                     0x64A1, 0x5ABC, 0x6632, 0x6051};
// Escape initialisers by the top bits of a binary probability.
constexpr uint8_t kEscInit[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

struct ModelTables {
  uint8_t DiffClass[256] = {};
  uint8_t BinaryClass[256] = {};
  uint8_t HighFlag[256] = {};
  constexpr ModelTables() {
    for (int i = 0; i < 256; i++) {
      BinaryClass[i] = i == 0 ? 0 : i == 1 ? 2 : i <= 10 ? 4 : 6;
      HighFlag[i] = i < 0x40 ? 0 : 8;
    }
    DiffClass[0] = 0;
    DiffClass[1] = 1;
    DiffClass[2] = 2;
    int value = 3, left = 1, run = 1;
    for (int i = 3; i < 256; i++) {
      DiffClass[i] = static_cast<uint8_t>(value);
      if (--left == 0) {
        value++;
        left = ++run;
      }
    }
  }
};
inline constexpr ModelTables kModelTables{};

// Order code of a block header (bits 0-4) to the model order: 0..15 give 1..16,
// 16..31 give 19, 22, ..., 64.
constexpr int OrderFromCode(int code) {
  int order = (code & 0x1F) + 1;
  return order > 16 ? 16 + (order - 16) * 3 : order;
}

// What follows the escape character in a PPM block. Any other value than
// these stands for the escape character itself (the encoder sends 1).
constexpr int kCommandNewTables = 0;  // the block ends; LZ tables follow
constexpr int kCommandEscapeByte = 1;
constexpr int kCommandEndEntry = 2;
constexpr int kCommandFilter = 3;  // a filter record follows
constexpr int kCommandCopy = 4;    // distance - 2 in 3 bytes, length - 32
constexpr int kCommandRun = 5;     // distance 1, length - 4
// The repeats those two commands carry.
constexpr uint32_t kCopyMinLength = 32;
constexpr uint32_t kCopyMaxLength = kCopyMinLength + 255;
constexpr uint32_t kCopyMinDistance = 2;
constexpr uint32_t kCopyMaxDistance = kCopyMinDistance + 0xFFFFFF;
constexpr uint32_t kRunMinLength = 4;
constexpr uint32_t kRunMaxLength = kRunMinLength + 255;

// Block header flags.
constexpr uint8_t kFlagPpm = 0x80;
constexpr uint8_t kFlagNewEscape = 0x40;
constexpr uint8_t kFlagReset = 0x20;

}  // namespace ppm

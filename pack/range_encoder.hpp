// Carry-less range encoder, the exact inverse of unpack/range_decoder.hpp: the
// same interval arithmetic and the same normalising condition, writing the top
// byte of Low where the decoder reads one. Flush writes the 4 bytes the
// decoder's Start read ahead, so both sides consume equally many bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "unpack/ppm_tables.hpp"

class RangeEncoder {
 public:
  static constexpr bool kDecoding = false;

  void Start(std::vector<uint8_t>* out) {
    Out = out;
    Low = 0;
    Range = 0xFFFFFFFF;
  }
  // Counterparts of the decoder's range splits: they scale the range the same
  // way; the model already knows the symbol, so nothing is looked up.
  bool Split(uint32_t scale) {
    Range /= scale;
    return true;
  }
  void SplitShift(int bits) { Range >>= bits; }
  void Consume(uint32_t lowCount, uint32_t highCount) {
    Low += Range * lowCount;
    Range *= highCount - lowCount;
  }
  void Normalize() {
    for (;;) {
      if ((Low ^ (Low + Range)) >= ppm::kRangeTop) {
        if (Range >= ppm::kRangeBottom) break;
        Range = (0 - Low) & (ppm::kRangeBottom - 1);
      }
      Out->push_back(static_cast<uint8_t>(Low >> 24));
      Range <<= 8;
      Low <<= 8;
    }
  }
  void Flush() {
    for (int i = 0; i < 4; i++) {
      Out->push_back(static_cast<uint8_t>(Low >> 24));
      Low <<= 8;
    }
  }

 private:
  std::vector<uint8_t>* Out = nullptr;
  uint32_t Low = 0;
  uint32_t Range = 0;
};

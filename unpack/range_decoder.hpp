// Carry-less range decoder of PPM blocks. Input is anything with an inline
// `uint8_t NextByte()`; the decoder reads 4 bytes at Start and one byte per
// normalising shift, exactly as many as the encoder wrote.
#pragma once
#include <cstdint>

#include "unpack/ppm_tables.hpp"

template <class Input>
class RangeDecoder {
 public:
  static constexpr bool kDecoding = true;

  void Start(Input* input) {
    In = input;
    Low = 0;
    Code = 0;
    Range = 0xFFFFFFFF;
    for (int i = 0; i < 4; i++) Code = (Code << 8) | In->NextByte();
  }

  // The count within a total of scale. A result at or above scale marks
  // damaged data (also when the range is too small for the scale).
  uint32_t GetCount(uint32_t scale) {
    Range /= scale;
    if (Range == 0) return scale;
    return (Code - Low) / Range;
  }
  uint32_t GetCountShift(int bits) {
    Range >>= bits;
    return (Code - Low) / Range;
  }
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
      Code = (Code << 8) | In->NextByte();
      Range <<= 8;
      Low <<= 8;
    }
  }

 private:
  Input* In = nullptr;
  uint32_t Low = 0;
  uint32_t Code = 0;
  uint32_t Range = 0;
};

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

  // Splits the range into scale equal parts (a total of counts); false when
  // the range is too small for the scale (damaged data).
  bool Split(uint32_t scale) {
    Range /= scale;
    return Range != 0;
  }
  // The same for a total of 2^bits (the range never gets that small).
  void SplitShift(int bits) { Range >>= bits; }
  // Whether the coded value lies in the first count parts of the split range:
  // floor((Code - Low) / Range) < count, without the division. count never
  // exceeds the scale, so count * Range fits in 32 bits. A value outside the
  // whole scale marks damaged data.
  bool Below(uint32_t count) const { return Code - Low < count * Range; }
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

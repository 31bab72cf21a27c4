// Most-significant-bit-first writer for filter record bodies and filter byte
// code, with the variable-length number the record reader expects.
#pragma once
#include <cstdint>
#include <vector>

class FilterBitWriter {
 public:
  // n = 0..32.
  void WriteBits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bit_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }
  // The shortest form of the number.
  void WriteNumber(uint32_t v) {
    if (v < 16) {
      WriteBits(0, 2);
      WriteBits(v, 4);
    } else if (v < 256) {
      WriteBits(1, 2);
      WriteBits(v, 8);
    } else if (v >= 0xFFFFFF00u) {
      WriteBits(1, 2);
      WriteBits(0, 4);
      WriteBits(v & 0xFF, 8);
    } else if (v < 0x10000) {
      WriteBits(2, 2);
      WriteBits(v, 16);
    } else {
      WriteBits(3, 2);
      WriteBits(v, 32);
    }
  }
  void WriteByte(uint8_t b) { WriteBits(b, 8); }
  size_t BitCount() const { return bytes_.size() * 8 - (bit_ == 0 ? 0 : 8 - bit_); }
  // The bytes written, the last one padded with zero bits.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

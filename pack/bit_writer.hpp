// Most-significant-bit-first writer, the inverse of the decoder's BitReader:
// a value written with WriteBits(v, n) is read back by ReadBits(n), and a code
// written MSB first is what DecodeSymbol peeks. Complete bytes can be taken out
// at any time, so a long stream needs only the bytes of one block in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class BitWriter {
 public:
  // n = 0..32; only the low n bits of value are written.
  void WriteBits(uint32_t value, int n) {
    if (n == 0) return;
    acc_ = (acc_ << n) | (uint64_t(value) & ((uint64_t(1) << n) - 1));
    pending_ += n;
    while (pending_ >= 8) {
      pending_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(acc_ >> pending_));
    }
  }
  // Pads with zero bits up to the next byte boundary.
  void AlignToByte() {
    if (pending_ > 0) WriteBits(0, 8 - pending_);
  }
  // Bits written so far (including those taken out).
  uint64_t BitCount() const { return (taken_ + bytes_.size()) * 8 + pending_; }
  // Complete bytes not yet taken out.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // Hands the complete bytes to the caller and forgets them.
  std::vector<uint8_t> TakeBytes() {
    std::vector<uint8_t> out;
    out.swap(bytes_);
    taken_ += out.size();
    return out;
  }
  void Clear() {
    bytes_.clear();
    acc_ = 0;
    pending_ = 0;
    taken_ = 0;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;
  int pending_ = 0;  // bits in acc_ not yet in bytes_ (0..7)
  uint64_t taken_ = 0;
};

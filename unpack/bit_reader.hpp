// Most-significant-bit-first reader over a 32 KiB byte buffer, shared by the
// LZ decoder, the PPM decoder's byte fetch and the filter-record readers.
//
// The reader refills from a DecoderIo. Peek16 does no bounds checks:
// callers keep BytePos at or below Border (30 bytes of data ahead), and the
// buffer carries zeroed padding behind the valid bytes so that a read near the
// end of the data never leaves the allocation.
#pragma once
#include <cstdint>

class DecoderIo;

class BitReader {
 public:
  static constexpr int kBufferSize = 32768;
  // Bytes that must lie ahead of BytePos for any one symbol, length or distance.
  static constexpr int kBorderMargin = 30;
  // Zeroed bytes kept behind Filled; the allocation is kBufferSize + kPadding.
  static constexpr int kPadding = 64;
  // Data is moved to the front of Buffer once BytePos passes this.
  static constexpr int kMoveThreshold = 16384;
  // NextByte refills once BytePos passes this.
  static constexpr int kNextByteRefillAt = kBufferSize - kBorderMargin;

  // io may be null (a reader that never receives data). The buffer is
  // allocated here; an exhausted heap is the fatal memory error.
  explicit BitReader(DecoderIo* io = nullptr);
  ~BitReader();
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // Start of an entry: empty buffer, positions 0.
  void Restart();
  // Tops the buffer up from the DecoderIo. Fails when the reader has run past
  // the buffered data or the DecoderIo reported an error; the end of the packed
  // data is not a failure.
  bool Refill();

  // The 16 bits at (BytePos, BitPos).
  uint32_t Peek16() const {
    const uint8_t* p = Buffer + BytePos;
    uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8);
    return (v << BitPos) >> 16;
  }
  // n = 0..16.
  void Skip(int n) {
    BitPos += n;
    BytePos += BitPos >> 3;
    BitPos &= 7;
  }
  // n = 1..16.
  uint32_t ReadBits(int n) {
    uint32_t v = Peek16() >> (16 - n);
    Skip(n);
    return v;
  }
  void AlignToByte() { Skip((8 - BitPos) & 7); }
  // Byte-aligned reading (PPM): refills first when close to the buffer end.
  // Past the end of the buffer after a failed refill it returns 0 and leaves
  // BytePos beyond Filled, so the decoder's next refill check ends the entry.
  uint8_t NextByte() {
    if (BytePos > kNextByteRefillAt) return NextByteSlow();
    return Buffer[BytePos++];
  }

  uint8_t* Buffer = nullptr;
  int32_t BytePos = 0;
  int32_t BitPos = 0;
  int32_t Filled = 0;
  int32_t Border = 0;

 private:
  uint8_t NextByteSlow();

  DecoderIo* Io;
  bool EndOfData = false;
};

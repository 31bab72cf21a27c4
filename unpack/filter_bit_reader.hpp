// Bit reader over a record body or a filter program: filled once with at most
// 32768 bytes, read most-significant bit first, never refilled. Bytes past the
// loaded data read as zero, so a damaged body can never make it read outside
// its buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/heap.hpp"

class FilterBitReader {
 public:
  static constexpr int kBufferSize = 0x8000;

  FilterBitReader() = default;
  ~FilterBitReader() { FreeMemory(Buffer); }
  FilterBitReader(const FilterBitReader&) = delete;
  FilterBitReader& operator=(const FilterBitReader&) = delete;

  // The buffer is allocated at the first load (an exhausted heap is the fatal
  // memory error).
  void Load(const uint8_t* data, size_t size) {
    if (Buffer == nullptr) Buffer = static_cast<uint8_t*>(AllocateOrStop(kBufferSize));
    Length = size < size_t(kBufferSize) ? int(size) : kBufferSize;
    if (Length > 0) memcpy(Buffer, data, size_t(Length));
    BytePos = 0;
    BitPos = 0;
  }

  uint32_t Peek16() const {
    uint32_t v =
        uint32_t(ByteAt(BytePos)) << 16 | uint32_t(ByteAt(BytePos + 1)) << 8 | ByteAt(BytePos + 2);
    return (v >> (8 - BitPos)) & 0xFFFF;
  }
  void Skip(int n) {
    BitPos += n;
    BytePos += BitPos >> 3;
    BitPos &= 7;
  }
  uint32_t ReadBits(int n) {
    uint32_t v = Peek16() >> (16 - n);
    Skip(n);
    return v;
  }
  // The variable-length number of records and filter code.
  uint32_t ReadNumber() {
    uint32_t v = Peek16();
    switch (v >> 14) {
      case 0:
        Skip(6);
        return (v >> 10) & 0xF;
      case 1:
        if ((v & 0x3C00) == 0) {
          Skip(14);
          return 0xFFFFFF00u | ((v >> 2) & 0xFF);
        }
        Skip(10);
        return (v >> 6) & 0xFF;
      case 2:
        Skip(2);
        return ReadBits(16);
      default: {
        Skip(2);
        uint32_t high = ReadBits(16);
        return high << 16 | ReadBits(16);
      }
    }
  }

  int BytePos = 0;
  int BitPos = 0;
  int Length = 0;

 private:
  uint8_t ByteAt(int pos) const { return pos < Length ? Buffer[pos] : 0; }
  uint8_t* Buffer = nullptr;
};

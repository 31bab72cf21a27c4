// Reads every byte of a decoder's output at the cost of a copy: the address
// sanitizer checks the whole source range of the copy, so output taken from
// outside its buffer is reported as a byte-by-byte read would be, many times
// faster under the sanitizers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

inline void ReadOutput(const uint8_t* data, size_t size) {
  static uint8_t buffer[1 << 16];
  // Through a volatile pointer: the copies cannot be left out as unused.
  static uint8_t* volatile sink = buffer;
  while (size > 0) {
    const size_t n = size < sizeof(buffer) ? size : sizeof(buffer);
    std::memcpy(sink, data, n);
    data += n;
    size -= n;
  }
}

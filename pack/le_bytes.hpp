// Little-endian fields in byte vectors, for the packer's readers and writers of
// foreign file formats (PE images, icons, bitmaps). Reads are bounds-checked by
// the caller through Fits; writes append or patch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Whether [offset, offset + size) lies inside a buffer of length total.
inline bool Fits(size_t total, uint64_t offset, uint64_t size) {
  return offset <= total && size <= total - offset;
}

inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Get16(const Bytes& b, size_t at) {
  return Get16(b.data() + at);
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return Get32(b.data() + at);
}

inline void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutUtf16(Bytes& b, const std::u16string& text) {
  for (char16_t unit : text) Put16(b, unit);
}
// Zero bytes up to the next multiple of alignment (a power of two).
inline void PadTo(Bytes& b, size_t alignment) {
  while ((b.size() & (alignment - 1)) != 0) b.push_back(0);
}
inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Byte and text helpers shared by every layer: little-endian loads and stores
// at any alignment, in raw memory and in byte buffers, and the UTF-8 and UTF-16 steps that every
// conversion of names and texts is built from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text_types.hpp"

inline uint16_t LoadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}
inline uint64_t LoadLe64(const uint8_t* p) {
  return LoadLe32(p) | static_cast<uint64_t>(LoadLe32(p + 4)) << 32;
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  memcpy(p, &v, 4);
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
  StoreLe32(p, static_cast<uint32_t>(v));
  StoreLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The same fields in a byte buffer (a std::vector<uint8_t> or any type with
// data(), size() and push_back) at an offset; loads and stores are
// bounds-checked by the caller through Fits. Append adds at the end.
template <typename Buffer>
inline uint16_t LoadLe16(const Buffer& b, size_t at) {
  return LoadLe16(b.data() + at);
}
template <typename Buffer>
inline uint32_t LoadLe32(const Buffer& b, size_t at) {
  return LoadLe32(b.data() + at);
}
template <typename Buffer>
inline void StoreLe16(Buffer& b, size_t at, uint32_t v) {
  StoreLe16(b.data() + at, static_cast<uint16_t>(v));
}
template <typename Buffer>
inline void StoreLe32(Buffer& b, size_t at, uint32_t v) {
  StoreLe32(b.data() + at, v);
}
template <typename Buffer>
inline void AppendLe16(Buffer& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
template <typename Buffer>
inline void AppendLe32(Buffer& b, uint32_t v) {
  AppendLe16(b, v & 0xFFFF);
  AppendLe16(b, v >> 16);
}
// Appends each unit of a UTF-16 text (a std::u16string or the like, without
// its terminator) as two bytes.
template <typename Buffer, typename Text>
inline void AppendUtf16(Buffer& b, const Text& text) {
  for (size_t i = 0; i < text.size(); ++i) AppendLe16(b, static_cast<uint16_t>(text[i]));
}
// Zero bytes up to the next multiple of alignment (a power of two).
template <typename Buffer>
inline void PadTo(Buffer& b, size_t alignment) {
  while ((b.size() & (alignment - 1)) != 0) b.push_back(0);
}
// Whether [offset, offset + size) lies inside a buffer of length total.
inline bool Fits(size_t total, uint64_t offset, uint64_t size) {
  return offset <= total && size <= total - offset;
}
inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// The code point of the UTF-8 sequence at s, as its bits say (overlong forms
// and values above U+10FFFF are left to the caller). Returns the length of the
// sequence, or 0 when it is malformed: a stray continuation byte, a lead byte
// 11111xxx, or a missing continuation byte. end bounds the sequence; nullptr
// means a zero-terminated text (the terminator is no continuation byte, so it
// is never read past).
size_t DecodeUtf8(const uint8_t* s, const uint8_t* end, uint32_t* value);
// Writes c (at most U+10FFFF) as UTF-8 to out, which has room for 4 bytes;
// returns the byte count.
int EncodeUtf8(uint32_t c, char* out);

constexpr bool IsSurrogate(uint32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
// Reads one code point at *p and advances past it: a high and a low surrogate
// in a row make one code point; an unpaired surrogate is returned as it is
// (IsSurrogate tells the caller). *p must not point at the terminator.
uint32_t DecodeUtf16(const WideChar** p);
// Writes c (at most U+10FFFF) as one or two UTF-16 units to out; returns the
// unit count.
int EncodeUtf16(uint32_t c, WideChar* out);

// The UTF-8 and UTF-16 steps.
#include "platform/encoding.hpp"

size_t DecodeUtf8(const uint8_t* s, const uint8_t* end, uint32_t* value) {
  const uint32_t x = s[0];
  size_t extra;
  uint32_t v;
  if (x < 0x80) {
    *value = x;
    return 1;
  } else if ((x & 0xE0) == 0xC0) {
    v = x & 0x1F;
    extra = 1;
  } else if ((x & 0xF0) == 0xE0) {
    v = x & 0x0F;
    extra = 2;
  } else if ((x & 0xF8) == 0xF0) {
    v = x & 0x07;
    extra = 3;
  } else {
    return 0;
  }
  for (size_t i = 1; i <= extra; i++) {
    // Each continuation byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    if ((end != nullptr && s + i >= end) || (s[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i] & 0x3F);
  }
  *value = v;
  return extra + 1;
}

int EncodeUtf8(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  // Values of 0x10000 and above take four bytes, so the caller's buffer needs four.
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

uint32_t DecodeUtf16(const WideChar** p) {
  const WideChar* s = *p;
  uint32_t c = s[0];
  // A pair is formed only when a high surrogate is followed by a low one. A lone surrogate is
  // returned as it is and the pointer advances by one: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600.
  if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
    *p = s + 2;
    return 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
  }
  *p = s + 1;
  return c;
}

int EncodeUtf16(uint32_t c, WideChar* out) {
  if (c < 0x10000) {
    out[0] = static_cast<WideChar>(c);
    return 1;
  }
  // The value above 0x10000 is split into ten-bit halves: 0x1F600 becomes D83D DE00.
  out[0] = static_cast<WideChar>(0xD800 + ((c - 0x10000) >> 10));
  out[1] = static_cast<WideChar>(0xDC00 + (c & 0x3FF));
  return 2;
}

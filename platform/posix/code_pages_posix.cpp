// Code pages of the POSIX build: the ANSI code page is UTF-8 and the OEM code
// page is CP437. UTF-8 needs no lead-byte stepping (no byte of a multi-byte
// sequence is ASCII, so separators, dots and wildcards are never split), so the
// lead-byte table stays empty and its multi-byte flag clear. Invalid UTF-8
// converts to U+FFFD; an unpaired surrogate and a character that CP437 lacks
// convert to '?'. Upper-casing of single ANSI characters covers ASCII only.
#include "platform/code_pages.hpp"
#include "platform/posix/unicode_posix.hpp"
#include "platform/strings.hpp"

void BuildLeadByteTable() {
  for (bool& flag : LeadByteTable) flag = false;
}

bool AnsiToWide(const char* source, WideChar* destination, size_t size) {
  if (size == 0) return false;
  const char* p = source;
  const char* end = source + StringLength(source);
  size_t out = 0;
  while (p < end) {
    const uint32_t c = ReadUtf8(&p, end);
    const size_t units = c > 0xFFFF ? 2 : 1;
    if (out + units >= size) {
      destination[out] = 0;
      return false;
    }
    if (units == 2) {
      destination[out++] = static_cast<WideChar>(0xD800 + ((c - 0x10000) >> 10));
      destination[out++] = static_cast<WideChar>(0xDC00 + (c & 0x3FF));
    } else {
      destination[out++] = static_cast<WideChar>(c);
    }
  }
  destination[out] = 0;
  return true;
}

bool WideToAnsi(const WideChar* source, char* destination, size_t size) {
  if (size == 0) return false;
  size_t out = 0;
  for (const WideChar* p = source; *p != 0; p++) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      p++;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    char bytes[4];
    const int n = WriteUtf8(c, bytes);
    if (out + static_cast<size_t>(n) >= size) {
      destination[out] = 0;
      return false;
    }
    for (int i = 0; i < n; i++) destination[out++] = bytes[i];
  }
  destination[out] = 0;
  return true;
}

void OemToAnsi(const char* source, char* destination, size_t size) {
  if (size == 0) return;
  size_t out = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(source); *p != 0; p++) {
    char bytes[4];
    const int n = WriteUtf8(*p < 0x80 ? *p : kCp437High[*p - 0x80], bytes);
    if (out + static_cast<size_t>(n) >= size) break;
    for (int i = 0; i < n; i++) destination[out++] = bytes[i];
  }
  destination[out] = 0;
}

void AnsiToOem(const char* source, char* destination, size_t size) {
  if (size == 0) return;
  const char* p = source;
  const char* end = source + StringLength(source);
  size_t out = 0;
  while (p < end && out + 1 < size) {
    const int b = UnicodeToCp437(ReadUtf8(&p, end));
    destination[out++] = static_cast<char>(b < 0 ? '?' : b);
  }
  destination[out] = 0;
}

char UpperOemChar(int c) {
  const uint8_t b = static_cast<uint8_t>(c);
  if (b == 'i') return 'I';
  if (b < 0x80) return static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  const int upper = UnicodeToCp437(SimpleUpper(kCp437High[b - 0x80]));
  return static_cast<char>(upper < 0 ? b : upper);
}

char UpperAnsiChar(int c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
}

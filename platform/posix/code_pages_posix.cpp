// Code pages of the POSIX build: the ANSI code page is UTF-8 and the OEM code
// page is CP437. UTF-8 needs no lead-byte stepping (no byte of a multi-byte
// sequence is ASCII, so separators, dots and wildcards are never split), so the
// lead-byte table stays empty and its multi-byte flag clear. A byte that is
// not part of well-formed UTF-8 converts to the lone surrogate U+DC00 + byte
// and back (names that are not UTF-8 stay what they are); another unpaired
// surrogate and a character that CP437 lacks convert to '?'. Upper-casing of single ANSI characters
// covers ASCII only.
#include "platform/code_pages.hpp"
#include "platform/encoding.hpp"
#include "platform/posix/unicode_posix.hpp"
#include "platform/strings.hpp"

namespace {

// Lone low surrogates U+DC80..U+DCFF stand for the bytes 0x80..0xFF of a
// name that is not UTF-8, so that such names survive the way through UTF-16.
constexpr uint32_t kEscapedByteBase = 0xDC00;

// Whether the bytes from start to end are the shortest UTF-8 form of c, and c
// a character (no surrogate, no replacement for a malformed byte).
bool IsExactUtf8(const char* start, const char* end, uint32_t c) {
  if (IsSurrogate(c)) return false;
  char bytes[4];
  const int n = EncodeUtf8(c, bytes);
  if (n != end - start) return false;
  for (int i = 0; i < n; i++) {
    if (bytes[i] != start[i]) return false;
  }
  return true;
}

}  // namespace

void BuildLeadByteTable() {
  for (bool& flag : LeadByteTable) flag = false;
}

bool AnsiToWide(const char* source, WideChar* destination, size_t size) {
  if (size == 0) return false;
  const char* p = source;
  const char* end = source + StringLength(source);
  size_t out = 0;
  while (p < end) {
    const char* start = p;
    uint32_t c = ReadUtf8(&p, end);
    if (!IsExactUtf8(start, p, c)) {
      // A byte that is not part of well-formed UTF-8 keeps its value in a
      // lone low surrogate, which WideToAnsi turns back into the byte.
      c = kEscapedByteBase + static_cast<uint8_t>(*start);
      p = start + 1;
    }
    const size_t units = c > 0xFFFF ? 2 : 1;
    if (out + units >= size) {
      destination[out] = 0;
      return false;
    }
    out += EncodeUtf16(c, destination + out);
  }
  destination[out] = 0;
  return true;
}

bool WideToAnsi(const WideChar* source, char* destination, size_t size) {
  if (size == 0) return false;
  size_t out = 0;
  for (const WideChar* p = source; *p != 0;) {
    uint32_t c = DecodeUtf16(&p);
    if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF) {
      if (out + 1 >= size) {
        destination[out] = 0;
        return false;
      }
      destination[out++] = static_cast<char>(c - kEscapedByteBase);
      continue;
    }
    if (IsSurrogate(c)) c = '?';
    char bytes[4];
    const int n = EncodeUtf8(c, bytes);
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
    const int n = EncodeUtf8(*p < 0x80 ? *p : kCp437High[*p - 0x80], bytes);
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

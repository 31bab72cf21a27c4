// The locale services of strings.hpp on POSIX: comparison ignoring case works
// on UTF-8 code points with SimpleUpper (no locale tailoring; the order is that
// of the upper-cased code points), and FormatTextV is the portable formatter.
#include "platform/posix/unicode_posix.hpp"
#include "platform/strings.hpp"

namespace {

int CompareRanges(const char* a, const char* aEnd, const char* b, const char* bEnd) {
  while (a < aEnd && b < bEnd) {
    const uint32_t x = SimpleUpper(ReadUtf8(&a, aEnd));
    const uint32_t y = SimpleUpper(ReadUtf8(&b, bEnd));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a < aEnd) return 1;
  if (b < bEnd) return -1;
  return 0;
}

const char* EndWithin(const char* text, size_t n) {
  size_t length = 0;
  while (length < n && text[length] != 0) length++;
  return text + length;
}

}  // namespace

int CompareNoCase(const char* a, const char* b) {
  return CompareRanges(a, a + StringLength(a), b, b + StringLength(b));
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  return CompareRanges(a, EndWithin(a, n), b, EndWithin(b, n));
}

int FormatTextV(char* buffer, size_t size, const char* format, va_list arguments) {
  return FormatTextPortableV(buffer, size, format, arguments);
}

// The locale services of strings.hpp on Windows: the user locale's comparison
// and the platform formatter (which writes at most 1024 characters).
#include <windows.h>

#include "platform/strings.hpp"

namespace {

int FromCompareResult(int result) {
  // CSTR_LESS_THAN 1, CSTR_EQUAL 2, CSTR_GREATER_THAN 3; 0 is a failure.
  if (result == 0) return -1;
  return result - 2;
}

int LengthWithin(const char* text, size_t n) {
  size_t length = 0;
  while (length < n && text[length] != 0) length++;
  return static_cast<int>(length);
}

}  // namespace

int CompareNoCase(const char* a, const char* b) {
  return FromCompareResult(
      CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, -1, b, -1));
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  return FromCompareResult(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a,
                                          LengthWithin(a, n), b, LengthWithin(b, n)));
}

int FormatTextV(char* buffer, size_t size, const char* format, va_list arguments) {
  if (size == 0) return 0;
  if (size >= 1024) {
    wvsprintfA(buffer, format, arguments);
    buffer[1023] = 0;
    return static_cast<int>(StringLength(buffer));
  }
  char full[1025];
  wvsprintfA(full, format, arguments);
  full[1023] = 0;
  CopyBounded(buffer, full, size);
  return static_cast<int>(StringLength(buffer));
}

// Byte and string operations with the module's own result conventions (see
// strings.hpp).
#include "platform/strings.hpp"

void FillBytes(void* destination, int value, size_t size) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  for (size_t i = 0; i < size; i++) d[i] = static_cast<uint8_t>(value);
}

void CopyBytes(void* destination, const void* source, size_t size) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < size; i++) d[i] = s[i];
}

void MoveBytes(void* destination, const void* source, size_t size) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  // When the destination lies after the source, a forward copy would overwrite source bytes before
  // reading them, so the copy runs from the end; moving 3 bytes from offset 0 to offset 1 copies
  // index 2, then 1, then 0.
  if (d < s) {
    for (size_t i = 0; i < size; i++) d[i] = s[i];
  } else {
    for (size_t i = size; i > 0; i--) d[i - 1] = s[i - 1];
  }
}

int CompareBytes(const void* a, const void* b, size_t size) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < size; i++) {
    // Stops at the first difference and gives -1 whichever side is larger, so callers can only
    // test for equality; a size of 0 gives 0.
    if (x[i] != y[i]) return -1;
  }
  return 0;
}

size_t StringLength(const char* text) {
  size_t n = 0;
  while (text[n] != 0) n++;
  return n;
}

const char* FindChar(const char* text, int value) {
  const char c = static_cast<char>(value);
  for (; *text != 0; text++) {
    if (*text == c) return text;
  }
  return nullptr;
}

char* FindChar(char* text, int value) {
  return const_cast<char*>(FindChar(static_cast<const char*>(text), value));
}

const char* FindLastChar(const char* text, int value) {
  const char c = static_cast<char>(value);
  const char* found = nullptr;
  for (; *text != 0; text++) {
    if (*text == c) found = text;
  }
  return found;
}

char* FindLastChar(char* text, int value) {
  return const_cast<char*>(FindLastChar(static_cast<const char*>(text), value));
}

const char* FindFirstOf(const char* text, const char* set) {
  for (; *text != 0; text++) {
    // Each byte is looked up in set, whose own terminator FindChar never matches, so only real set
    // bytes count.
    if (FindChar(set, static_cast<uint8_t>(*text)) != nullptr) return text;
  }
  return nullptr;
}

char* StringCopy(char* destination, const char* source) {
  // The byte is copied before the test, so the terminator is written too and the returned pointer
  // stays on it, ready for a following copy to append there.
  while ((*destination = *source) != 0) {
    destination++;
    source++;
  }
  return destination;
}

void CopyAtMost(char* destination, const char* source, size_t n) {
  // With n of 3 and source "ab", the bytes a, b and the terminator are copied; with source "abcd",
  // only a, b and c are, leaving destination unterminated.
  for (size_t i = 0; i < n; i++) {
    destination[i] = source[i];
    if (source[i] == 0) break;
  }
}

void CopyBounded(char* destination, const char* source, size_t size) {
  if (size == 0) return;
  size_t i = 0;
  // i + 1 < size keeps one byte for the terminator: with size 4 and source "hello", indexes 0 to 2
  // are copied and destination[3] becomes 0, giving "hel".
  for (; i + 1 < size && source[i] != 0; i++) destination[i] = source[i];
  destination[i] = 0;
}

int StringCompare(const char* a, const char* b) {
  for (;; a++, b++) {
    // The mismatch is tested before the end, so strings of different length differ at the shorter
    // one's terminator and give -1.
    if (*a != *b) return -1;
    if (*a == 0) return 0;
  }
}

int StringCompareN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (a[i] != b[i]) return -1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

void StringAppend(char* destination, const char* source) {
  StringCopy(destination + StringLength(destination), source);
}

void AppendBounded(char* destination, const char* source, size_t size) {
  size_t length = 0;
  while (length < size && destination[length] != 0) length++;
  // Only the room left after the existing text, size - length bytes, is handed to CopyBounded:
  // with size 8 and destination "abc", at most 4 bytes of source are appended and the terminator
  // lands at index 7 at the latest.
  if (length >= size) return;  // not terminated within size: leave it alone
  CopyBounded(destination + length, source, size - length);
}

int FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = FormatTextV(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

uint32_t ParseDecimal(const char* text) {
  uint32_t value = 0;
  // Digits are gathered left to right, so "12ab" gives 12 and text that starts with a non-digit
  // gives 0.
  for (; IsDigit(static_cast<uint8_t>(*text)); text++) value = value * 10 + (*text - '0');
  return value;
}

size_t WideLength(const WideChar* text) {
  size_t n = 0;
  while (text[n] != 0) n++;
  return n;
}

WideChar* WideCopy(WideChar* destination, const WideChar* source) {
  while ((*destination = *source) != 0) {
    destination++;
    source++;
  }
  return destination;
}

void WideCopyAtMost(WideChar* destination, const WideChar* source, size_t n) {
  for (size_t i = 0; i < n; i++) {
    destination[i] = source[i];
    if (source[i] == 0) break;
  }
}

void WideCopyBounded(WideChar* destination, const WideChar* source, size_t size) {
  if (size == 0) return;
  size_t i = 0;
  for (; i + 1 < size && source[i] != 0; i++) destination[i] = source[i];
  destination[i] = 0;
}

void WideAppend(WideChar* destination, const WideChar* source) {
  WideCopy(destination + WideLength(destination), source);
}

void WideAppendBounded(WideChar* destination, const WideChar* source, size_t size) {
  // The length scan is bounded by size, so a destination with no terminator in its first size
  // units is left unchanged.
  size_t length = 0;
  while (length < size && destination[length] != 0) length++;
  if (length >= size) return;
  WideCopyBounded(destination + length, source, size - length);
}

int WideCompare(const WideChar* a, const WideChar* b) {
  for (;; a++, b++) {
    if (*a != *b) return -1;
    if (*a == 0) return 0;
  }
}

const WideChar* WideFindChar(const WideChar* text, WideChar value) {
  for (; *text != 0; text++) {
    if (*text == value) return text;
  }
  return nullptr;
}

WideChar* WideFindChar(WideChar* text, WideChar value) {
  return const_cast<WideChar*>(WideFindChar(static_cast<const WideChar*>(text), value));
}

const WideChar* WideFindLastChar(const WideChar* text, WideChar value) {
  const WideChar* found = nullptr;
  for (; *text != 0; text++) {
    if (*text == value) found = text;
  }
  return found;
}

WideChar* WideFindLastChar(WideChar* text, WideChar value) {
  return const_cast<WideChar*>(WideFindLastChar(static_cast<const WideChar*>(text), value));
}

const WideChar* WideFindFirstOf(const WideChar* text, const WideChar* set) {
  for (; *text != 0; text++) {
    if (WideFindChar(set, *text) != nullptr) return text;
  }
  return nullptr;
}

uint32_t WideParseDecimal(const WideChar* text) {
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; text++) value = value * 10 + (*text - '0');
  return value;
}

const WideChar* EmptyIfNull(const WideChar* text) {
  // A static array, so the returned pointer stays valid after the call and callers can read it
  // without testing for null.
  static const WideChar kEmpty[1] = {0};
  return text != nullptr ? text : kEmpty;
}

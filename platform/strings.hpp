// Byte and string operations with the module's own result conventions: equality
// compares give 0 or -1 (no ordering), copies into fixed buffers are bounded,
// and the locale-aware comparison ignoring case gives -1, 0 or 1.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/text_types.hpp"

// Bytes.
void FillBytes(void* destination, int value, size_t size);
// Does not handle overlap.
void CopyBytes(void* destination, const void* source, size_t size);
// Overlap allowed: forward when the destination lies before the source, else backward.
void MoveBytes(void* destination, const void* source, size_t size);
// 0 when the n bytes are equal, -1 otherwise.
int CompareBytes(const void* a, const void* b, size_t size);

// Narrow strings.
size_t StringLength(const char* text);
// First / last byte equal to value (the terminator is not searched); nullptr when none.
const char* FindChar(const char* text, int value);
char* FindChar(char* text, int value);
const char* FindLastChar(const char* text, int value);
char* FindLastChar(char* text, int value);
// First byte that is one of the bytes of set; nullptr when none.
const char* FindFirstOf(const char* text, const char* set);
// Copies with the terminator; returns the position of the terminator in destination.
char* StringCopy(char* destination, const char* source);
// Copies until n bytes were copied or the terminator was copied; writes no
// terminator when n is reached.
void CopyAtMost(char* destination, const char* source, size_t n);
// Copies at most size - 1 bytes and always terminates; nothing when size is 0.
void CopyBounded(char* destination, const char* source, size_t size);
// 0 when equal, -1 otherwise.
int StringCompare(const char* a, const char* b);
// 0 when the first n bytes are equal or both strings ended equal before, else -1.
int StringCompareN(const char* a, const char* b, size_t n);
// Copies source behind destination's terminator (destination must have room).
void StringAppend(char* destination, const char* source);
// As StringAppend, but destination (of size bytes) is never overrun and always terminated.
void AppendBounded(char* destination, const char* source, size_t size);

// printf-style formatting with the subset of the platform formatter: %% %c %s %S %hs %ls
// %d %i %u %x %X (with l/h), flags '-' and '0', width and precision. The result is
// at most 1023 characters, further cut to size - 1; it is always terminated (size > 0).
// %S and %ls take a wide (WideChar) string. Returns the length of the result.
int FormatText(char* buffer, size_t size, const char* format, ...);
int FormatTextV(char* buffer, size_t size, const char* format, va_list arguments);
// The same subset implemented without the platform (the POSIX build's FormatTextV).
int FormatTextPortableV(char* buffer, size_t size, const char* format, va_list arguments);

inline bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
// Reads digits until the first other character (no sign, no overflow check).
uint32_t ParseDecimal(const char* text);

// Locale comparison ignoring case over the whole strings: -1, 0 or 1.
int CompareNoCase(const char* a, const char* b);
// The same over at most the first n characters of each string.
int CompareNoCaseN(const char* a, const char* b, size_t n);

// Wide strings (UTF-16), with the conventions of the narrow ones.
size_t WideLength(const WideChar* text);
WideChar* WideCopy(WideChar* destination, const WideChar* source);
// Copies until n units were copied or the terminator was copied.
void WideCopyAtMost(WideChar* destination, const WideChar* source, size_t n);
// Copies at most size - 1 units and always terminates; nothing when size is 0.
void WideCopyBounded(WideChar* destination, const WideChar* source, size_t size);
void WideAppend(WideChar* destination, const WideChar* source);
void WideAppendBounded(WideChar* destination, const WideChar* source, size_t size);
int WideCompare(const WideChar* a, const WideChar* b);
const WideChar* WideFindChar(const WideChar* text, WideChar value);
WideChar* WideFindChar(WideChar* text, WideChar value);
const WideChar* WideFindLastChar(const WideChar* text, WideChar value);
WideChar* WideFindLastChar(WideChar* text, WideChar value);
const WideChar* WideFindFirstOf(const WideChar* text, const WideChar* set);
uint32_t WideParseDecimal(const WideChar* text);
// The given wide string, or an empty one when it is absent.
const WideChar* EmptyIfNull(const WideChar* text);

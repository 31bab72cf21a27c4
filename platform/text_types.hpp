// Character types. Narrow strings are zero-terminated bytes in the ANSI code
// page; wide strings are zero-terminated UTF-16 on every platform (char16_t, so
// the native Linux build has the same units as Windows).
#pragma once
#include <cstddef>
#include <cstdint>

using WideChar = char16_t;

// Paths and names hold at most 1023 characters plus the terminator.
constexpr size_t kMaxPath = 1024;

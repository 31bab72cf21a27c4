// Character data of the POSIX build: the OEM code page (CP437), simple upper
// casing and a lenient UTF-8 reader.
#pragma once
#include <cstdint>

// Unicode of the CP437 bytes 0x80..0xFF (bytes below are ASCII).
extern const uint16_t kCp437High[128];
// The CP437 byte of a code point, or -1 when it has none.
int UnicodeToCp437(uint32_t c);
// Upper case for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; other
// code points are returned unchanged.
uint32_t SimpleUpper(uint32_t c);
// Reads one code point at *p (advancing it), never past limit bytes from
// start; a malformed byte reads as U+FFFD and advances by one.
uint32_t ReadUtf8(const char** p, const char* limit);

// Character sets: the lead-byte table for walking narrow strings of double-byte
// code pages, conversions between the ANSI code page, the OEM code page, UTF-16
// and UTF-8, and single-character upper-casing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/text_types.hpp"

// windows.h defines OemToAnsi and AnsiToOem as macros; the names here are ours.
// Include this header after windows.h (or undefine them) where both are used.
#ifdef OemToAnsi
#undef OemToAnsi
#endif
#ifdef AnsiToOem
#undef AnsiToOem
#endif

// Flags 0..255: the byte is a lead byte of a double-byte character in the ANSI
// code page. Flag 256: the ANSI code page has characters of more than one byte.
// Built once at start by BuildLeadByteTable; tests may fill it directly.
extern bool LeadByteTable[257];
void BuildLeadByteTable();

// The position of the next character: p + 2 over a lead byte that is not
// followed by the terminator, else p + 1.
inline const char* NextChar(const char* p) {
  return (LeadByteTable[static_cast<uint8_t>(*p)] && p[1] != 0) ? p + 2 : p + 1;
}
inline char* NextChar(char* p) {
  return const_cast<char*>(NextChar(static_cast<const char*>(p)));
}
// The step every walker over narrow characters takes: NextChar when the code
// page is multi-byte, byte by byte otherwise.
inline const char* StepChar(const char* p) {
  return LeadByteTable[256] ? NextChar(p) : p + 1;
}
inline char* StepChar(char* p) {
  return LeadByteTable[256] ? NextChar(p) : p + 1;
}

// First / last single-byte character equal to value; double-byte characters
// are stepped over whole. nullptr when none.
const char* FindCharDbcs(const char* text, int value);
const char* FindLastCharDbcs(const char* text, int value);

// ANSI code page -> UTF-16, source including its terminator; size in units.
// False when the conversion fails; the destination is terminated whenever size > 0.
bool AnsiToWide(const char* source, WideChar* destination, size_t size);
// UTF-16 -> ANSI code page without a default character; size in bytes.
bool WideToAnsi(const WideChar* source, char* destination, size_t size);
// Whole-string conversions between the OEM and the ANSI code page, bounded by
// the destination size (in bytes). Source and destination may be the same
// buffer only on Windows; the POSIX forms need distinct buffers.
void OemToAnsi(const char* source, char* destination, size_t size);
void AnsiToOem(const char* source, char* destination, size_t size);
// OemToAnsi into the process-wide 1024-byte buffer, which is returned; each
// call overwrites it.
const char* OemToAnsiShared(const char* source);

// UTF-16 to little-endian bytes: up to n units, low byte first, stopping after
// the terminator. Returns the number of units written.
size_t WideToBytesLE(const WideChar* source, uint8_t* destination, size_t n);
// Units from byte pairs: up to n units, stopping after a zero unit.
size_t BytesLEToWide(const uint8_t* source, WideChar* destination, size_t n);

// True when every character lies in 0x20..0x7F.
bool IsPlainAscii(const char* text);
bool IsPlainAscii(const WideChar* text);

// Upper case of one OEM character ('i' is always 'I').
char UpperOemChar(int c);
// Upper case of one ANSI character by the platform (single-character form).
char UpperAnsiChar(int c);

// UTF-8 decoder: stops at the source terminator, the destination limit or the
// first malformed sequence; always terminates the destination (size > 0).
// Returns the number of units written (without the terminator).
size_t Utf8ToWide(const char* source, WideChar* destination, size_t size);

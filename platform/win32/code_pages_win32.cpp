// Code pages on Windows: the system's ANSI and OEM code pages through the
// kernel and user conversion calls.
#include <windows.h>

#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

void BuildLeadByteTable() {
  // Entries 0 to 255 mark the lead bytes of the ANSI code page; entry 256 records whether that
  // code page has characters of more than one byte.
  for (int b = 0; b < 256; b++) LeadByteTable[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != 0;
  CPINFO info;
  LeadByteTable[256] = GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

bool AnsiToWide(const char* source, WideChar* destination, size_t size) {
  if (size == 0) return false;
  const int n = MultiByteToWideChar(CP_ACP, 0, source, -1, reinterpret_cast<wchar_t*>(destination),
                                    static_cast<int>(size));
  if (n == 0) {
    // On failure, including a buffer too small for the whole string and its terminator, the last
    // unit is zeroed so the destination is still terminated.
    destination[size - 1] = 0;
    return false;
  }
  return true;
}

bool WideToAnsi(const WideChar* source, char* destination, size_t size) {
  if (size == 0) return false;
  const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(source), -1,
                                    destination, static_cast<int>(size), nullptr, nullptr);
  if (n == 0) {
    destination[size - 1] = 0;
    return false;
  }
  return true;
}

void OemToAnsi(const char* source, char* destination, size_t size) {
  if (size == 0) return;
  size_t length = StringLength(source);
  // The byte count is clamped so the terminator fits: with size 4, "abcdef" has only its first
  // three bytes converted.
  if (length > size - 1) length = size - 1;
  if (length > 0) OemToCharBuffA(source, destination, static_cast<DWORD>(length));
  destination[length] = 0;
}

void AnsiToOem(const char* source, char* destination, size_t size) {
  if (size == 0) return;
  size_t length = StringLength(source);
  if (length > size - 1) length = size - 1;
  if (length > 0) CharToOemBuffA(source, destination, static_cast<DWORD>(length));
  destination[length] = 0;
}

char UpperAnsiChar(int c) {
  const uint8_t b = static_cast<uint8_t>(c);
  // A zero byte returns 0 at once, because passing it would hand CharUpperA a null pointer.
  if (b == 0) return 0;
  // The single-character form: the character in the low word of the pointer.
  const uintptr_t upper =
      reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(b))));
  return static_cast<char>(upper & 0xFF);
}

char UpperOemChar(int c) {
  const char oem = static_cast<char>(c);
  // Lower-case i maps straight to I; any other byte goes from OEM to ANSI, is upper-cased there
  // and is converted back, so the result is again an OEM byte.
  if (oem == 'i') return 'I';
  char ansi = 0;
  OemToCharBuffA(&oem, &ansi, 1);
  const char upper = UpperAnsiChar(static_cast<uint8_t>(ansi));
  char result = 0;
  CharToOemBuffA(&upper, &result, 1);
  return result;
}

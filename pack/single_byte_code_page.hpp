// The Windows ANSI code pages of one byte per character (1250 to 1258): the
// packer converts translation texts from Unicode into the code page that the
// installer's systems use. Bytes below 0x80 are ASCII in all of them.
#pragma once
#include <cstdint>
#include <string>

struct SingleByteCodePage {
  int Number;
  const char* Name;
  uint16_t High[128];  // the Unicode of the bytes 0x80..0xFF; 0 where a byte has none

  // The byte that holds code point c, or -1 when the code page has none.
  int Encode(uint32_t c) const;

  // The table of code page number, or nullptr when there is none.
  static const SingleByteCodePage* Find(int number);
  // The numbers and names of every table, for messages and help texts.
  static std::string List();
};

// The key under which a translation block holds the translation of one text:
// the CRC-32 of a kind character, a context and the English text, written as
// eight lower-case hexadecimal digits. The module looks texts up by it and the
// packer writes translation templates with it, so both compute it here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypt/crc32.hpp"

// Kinds of translated texts.
constexpr char kTranslationKindMessage = 's';  // a message of the string table, no context
constexpr char kTranslationKindDialog = '$';   // a dialog's caption, control text or size

// The key of `text` of `kind` in `context` (the dialog's resource name, or
// nullptr for none).
inline uint32_t TranslationKey(char kind, const char* context, const char* text) {
  uint32_t crc = Crc32Update(0xFFFFFFFFu, &kind, 1);
  if (context != nullptr) crc = Crc32Update(crc, context, strlen(context));
  crc = Crc32Update(crc, text, strlen(text));
  return ~crc;
}

// Writes `key` as eight lower-case hexadecimal digits and a terminating zero.
inline void FormatTranslationKey(uint32_t key, char (&out)[9]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i, key >>= 4) out[i] = kDigits[key & 15];
  out[8] = 0;
}

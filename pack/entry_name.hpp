// The name field of an entry as the writer stores it: plain bytes for ASCII
// names; otherwise an OEM form, a zero byte and the packed UTF-16 form (or, on
// request, the UTF-8 form).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class NameForm {
  Auto,  // plain when ASCII, else OEM + zero + packed UTF-16
  Utf8,  // the UTF-8 bytes with the Unicode flag (no zero byte)
  Oem,   // the bytes as given, no Unicode flag
};

struct EncodedName {
  std::vector<uint8_t> Field;
  bool Unicode = false;  // FileUnicodeName must be set
};

// name: UTF-8, separators '/' or '\' (stored as '\').
EncodedName EncodeEntryName(const std::string& name, NameForm form);

// One code point of UTF-8 text at text[i] (i < text.size()), advancing i past
// it; kInvalidUtf8 for a malformed or overlong sequence, after which i points behind the
// bytes that were looked at.
constexpr uint32_t kInvalidUtf8 = 0xFFFFFFFFu;
uint32_t ReadUtf8CodePoint(const std::string& text, size_t& i);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// UTF-16 (zero-terminated) to UTF-8; a lone surrogate (a byte of a name that
// was not UTF-8) becomes its three-byte form, as Utf8ToUtf16 reads it back.
std::string Utf16ToUtf8(const char16_t* text);
// The OEM form the writer pairs with a UTF-16 name: ASCII kept, every other
// unit '_'.
std::vector<uint8_t> OemFallbackName(const std::u16string& name);
// The packed UTF-16 form of name coded against oem.
std::vector<uint8_t> EncodePackedUnicodeName(const std::vector<uint8_t>& oem,
                                             const std::u16string& name);

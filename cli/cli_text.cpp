// Text helpers of the zof commands.
#include "cli/cli_text.hpp"

#include "platform/code_pages.hpp"

std::string Utf16ToUtf8(const WideChar* text) {
  std::string out;
  for (const WideChar* p = text; *p != 0; ++p) {
    uint32_t value = *p;
    if (value >= 0xD800 && value < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      value = 0x10000 + ((value - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (value < 0x80) {
      out += static_cast<char>(value);
    } else if (value < 0x800) {
      out += static_cast<char>(0xC0 | (value >> 6));
      out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      out += static_cast<char>(0xE0 | (value >> 12));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (value >> 18));
      out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (value & 0x3F));
    }
  }
  return out;
}

std::string DisplayName(const FileHeader& header) {
  if (header.WideName[0] != 0) return Utf16ToUtf8(header.WideName);
  return OemToAnsiShared(header.Name);
}

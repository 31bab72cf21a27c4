// Text helpers of the zof commands.
#include "cli/cli_text.hpp"

#include <cstdio>

#include "platform/code_pages.hpp"
#include "platform/encoding.hpp"

std::string ShownName(const std::string& archived) {
#ifdef _WIN32
  return archived;
#else
  std::string shown = archived;
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  return shown;
#endif
}

std::string DisplayName(const FileHeader& header) {
  if (header.WideName[0] != 0) return ShownName(Utf16ToUtf8(header.WideName));
  return ShownName(OemToAnsiShared(header.Name));
}

namespace {

void AppendEscape(std::string& out, const char* form, uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof(text), form, static_cast<unsigned>(value));
  out += text;
}

// The length of the well-formed UTF-8 sequence at p (end: its limit), and its
// code point; 0 when the bytes there are not one. Encoded surrogates count as
// sequences (names carry escaped bytes that way).
size_t Utf8Sequence(const uint8_t* p, const uint8_t* end, uint32_t* value) {
  uint32_t c;
  const size_t length = DecodeUtf8(p, end, &c);
  // Overlong forms and values beyond U+10FFFF are not well-formed.
  if (length == 0 || (length == 2 && c < 0x80) || (length == 3 && c < 0x800) ||
      (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
    return 0;
  }
  *value = c;
  return length;
}

}  // namespace

std::string Printable(const std::string& text, bool keepLines) {
  std::string out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* end = p + text.size();
  while (p < end) {
    uint32_t c = 0;
    const size_t length = Utf8Sequence(p, end, &c);
    if (length == 0) {
      AppendEscape(out, "\\x%02x", *p++);
      continue;
    }
    if (c == '\\') {
      // Doubled unless what follows is plain ASCII that cannot make it look
      // like an escape (not 'x', 'u', a backslash or anything shown escaped).
      out += '\\';
      const bool plainNext =
          p + 1 < end && p[1] >= 0x20 && p[1] < 0x7F && p[1] != 'x' && p[1] != 'u' && p[1] != '\\';
      if (p + 1 < end && !plainNext) out += '\\';
    } else if (keepLines && (c == '\n' || c == '\t')) {
      out += static_cast<char>(c);
    } else if (keepLines && c == '\r' && p + 1 < end && p[1] == '\n') {
      // CR LF is a line break: the CR goes.
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(out, "\\x%02x", c);
    } else if (c >= 0x80 && c < 0xA0) {
      AppendEscape(out, "\\u%04x", c);
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      AppendEscape(out, "\\x%02x", c & 0xFF);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendEscape(out, "\\u%04x", c);
    } else {
      out.append(reinterpret_cast<const char*>(p), length);
    }
    p += length;
  }
  return out;
}

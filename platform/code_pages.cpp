// The parts of the character-set services that need no platform call: the
// lead-byte walkers, the UTF-8 decoder, the little-endian unit copies and the
// plain-ASCII test.
#include "platform/code_pages.hpp"

#include "platform/encoding.hpp"

// The table starts all false, so until it is built every walker steps one byte at a time.
bool LeadByteTable[257] = {};

const char* FindCharDbcs(const char* text, int value) {
  const char c = static_cast<char>(value);
  for (const char* p = text; *p != 0; p = StepChar(p)) {
    // A matching byte is refused when it is a lead byte with a byte after it. Trail bytes are
    // never tested, because StepChar jumps over them, so a trail byte equal to value is not found.
    if (*p == c && !(LeadByteTable[256] && LeadByteTable[static_cast<uint8_t>(*p)] && p[1] != 0))
      return p;
  }
  return nullptr;
}

const char* FindLastCharDbcs(const char* text, int value) {
  const char c = static_cast<char>(value);
  const char* found = nullptr;
  for (const char* p = text; *p != 0; p = StepChar(p)) {
    // Same test as FindCharDbcs, but the walk goes on to keep the last match.
    if (*p == c && !(LeadByteTable[256] && LeadByteTable[static_cast<uint8_t>(*p)] && p[1] != 0))
      found = p;
  }
  return found;
}

const char* OemToAnsiShared(const char* source) {
  // The buffer is shared by all callers, and each call overwrites the previous result.
  static char shared[kMaxPath];
  OemToAnsi(source, shared, sizeof(shared));
  return shared;
}

size_t WideToBytesLE(const WideChar* source, uint8_t* destination, size_t n) {
  size_t i = 0;
  while (i < n) {
    const WideChar unit = source[i];
    destination[2 * i] = static_cast<uint8_t>(unit & 0xFF);
    destination[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
    i++;
    // The terminator counts in the returned number, and the destination needs 2 * n bytes.
    if (unit == 0) break;
  }
  return i;
}

size_t BytesLEToWide(const uint8_t* source, WideChar* destination, size_t n) {
  size_t i = 0;
  while (i < n) {
    const WideChar unit = static_cast<WideChar>(source[2 * i] | (source[2 * i + 1] << 8));
    destination[i++] = unit;
    if (unit == 0) break;
  }
  return i;
}

bool IsPlainAscii(const char* text) {
  for (; *text != 0; text++) {
    const uint8_t c = static_cast<uint8_t>(*text);
    // Control characters below 0x20 fail, while 0x7F passes.
    if (c < 0x20 || c > 0x7F) return false;
  }
  return true;
}

bool IsPlainAscii(const WideChar* text) {
  for (; *text != 0; text++) {
    if (*text < 0x20 || *text > 0x7F) return false;
  }
  return true;
}

size_t Utf8ToWide(const char* source, WideChar* destination, size_t size) {
  if (size == 0) return 0;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
  size_t out = 0;
  while (*s != 0) {
    uint32_t value;
    // A malformed sequence or a value beyond U+10FFFF ends the name.
    const size_t length = DecodeUtf8(s, nullptr, &value);
    // With no end pointer, DecodeUtf8 relies on the terminator: a truncated sequence meets the 0
    // byte, which is no continuation byte, and the decoding stops.
    if (length == 0 || value > 0x10FFFF) break;
    // One unit is kept for the terminator, and a character needing a surrogate pair is written
    // whole or not at all: with size 3, "a" followed by U+1F600 yields just "a".
    if (out + (value > 0xFFFF ? 2 : 1) > size - 1) break;
    out += EncodeUtf16(value, destination + out);
    s += length;
  }
  destination[out] = 0;
  return out;
}

// Archived names are outside input: the safe-name, mask, path and UTF-8 walkers
// must stay inside their buffers for any bytes, and the safe part must never
// climb out of the destination.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/code_pages.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

bool Escapes(const char* safe) {
  // A safe name never starts at a root, a drive or a parent reference.
  if (IsPathSeparator(static_cast<uint8_t>(safe[0]))) return true;
  if (safe[0] != 0 && safe[1] == ':') return true;
  return safe[0] == '.' && safe[1] == '.' && (safe[2] == 0 || IsPathSeparator(safe[2]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the code page model: single-byte or a double-byte
  // table with 0x81..0x9F as lead bytes.
  const bool doubleByte = (data[0] & 1) != 0;
  for (int b = 0; b < 256; b++) LeadByteTable[b] = doubleByte && b >= 0x81 && b <= 0x9F;
  LeadByteTable[256] = doubleByte;
  data++;
  size--;

  char name[kMaxPath];
  const size_t n = size < kMaxPath - 1 ? size : kMaxPath - 1;
  memcpy(name, data, n);
  name[n] = 0;

  char out[kMaxPath];
  const char* safe = SafeRelativeName(name, out);
  if (Escapes(safe) || strcmp(safe, out) != 0) __builtin_trap();

  WideChar wide[kMaxPath];
  Utf8ToWide(name, wide, kMaxPath);
  WideChar wideOut[kMaxPath];
  SafeRelativeNameW(wide, wideOut);
  AnsiToWide(name, wide, kMaxPath);
  SafeRelativeNameW(wide, wideOut);

  // The name split at its first zero-free half: a mask and a name.
  const size_t half = n / 2;
  char mask[kMaxPath];
  memcpy(mask, name, half);
  mask[half] = 0;
  // Masks come from the command line, not from archives; the matcher
  // backtracks over its stars, so keep their number small here.
  int stars = 0;
  for (const char* p = mask; *p != 0; p++) stars += *p == '*';
  if (stars <= 3) {
    MatchWildcard(mask, name + half);
    MatchPathMask(mask, name + half);
    MatchWildcardCase(mask, name + half);
    MatchPathMaskCase(mask, name + half);
  }

  char buffer[kMaxPath];
  CopyDirPart(name, buffer, sizeof(buffer));
  PathRoot(name, buffer, sizeof(buffer));
  ExtensionPart(name);
  LastCharOf(name);
  SlashesToBackslashes(name, buffer, sizeof(buffer));
  RemoveNamePart(name);
  return 0;
}

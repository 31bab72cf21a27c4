// Directory searches, directory creation, times by name and absolute paths:
// the portable rules; the searches and single calls are in native_calls.hpp.
#include "platform/file_finder.hpp"

#include "platform/code_pages.hpp"
#include "platform/native_calls.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

// True only for exactly "." or ".."; a name such as ".x" or "..." is kept.
bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

FileFinder::~FileFinder() {
  if (SearchHandle != -1) NativeFindClose(SearchHandle);
}

// The wide mask is converted from Mask only while WideMask is still empty, so a wide mask already
// stored stays as it is; a failed conversion leaves it empty.
void FileFinder::SetMask(const char* mask) {
  CopyBounded(Mask, mask, kMaxPath);
  if (WideMask[0] == 0 && !AnsiToWide(Mask, WideMask, kMaxPath)) WideMask[0] = 0;
  // A finder that is used again starts a new search.
  if (SearchHandle != -1) {
    NativeFindClose(SearchHandle);
    SearchHandle = -1;
  }
  FirstCall = true;
}

// Each pass asks NativeFind for one more entry and loops past "." and ".."; attribute bit 0x10
// marks a directory. An empty Mask finds nothing.
bool FileFinder::Next(FoundEntry* data) {
  if (Mask[0] == 0) return false;
  for (;;) {
    if (!NativeFind(Mask, WideMask, FirstCall, &SearchHandle, data)) return false;
    data->IsDir = (data->Attributes & 0x10) != 0;
    // Cleared only after a successful find, so later calls continue the same SearchHandle. If the
    // first find fails, the next call starts over.
    FirstCall = false;
    if (!IsDotName(NamePart(data->Name))) return true;
  }
}

// One search for the exact name, closed at once. Wildcards are refused because a search would
// report whatever entry matched the pattern.
bool LookUpEntry(const char* name, const WideChar* wideName, FoundEntry* data) {
  if (HasWildcards(name, wideName)) return false;
  intptr_t search = -1;
  if (!NativeFind(name != nullptr ? name : "", EmptyIfNull(wideName), true, &search, data))
    return false;
  NativeFindClose(search);
  data->IsDir = (data->Attributes & 0x10) != 0;
  return true;
}

int CreateDir(const char* name, const WideChar* wideName, uint32_t attributes) {
  const int result = NativeCreateDir(ChooseName(name, wideName));
  // The attributes are set only after a successful creation, and their result is not reported.
  if (result == CreateDirDone) SetAttributesByName(name, wideName, attributes);
  return result;
}

// Walks the name one character at a time: wide units when wideName is non-empty, else narrow
// characters through StepChar. At each '\' it creates the prefix before it, so "a\b\c.txt" tries
// "a" and then "a\b".
bool MakePath(const char* name, const WideChar* wideName, bool lastIsFile) {
  const bool useWide = wideName != nullptr && wideName[0] != 0;
  const char* narrow = name != nullptr ? name : "";
  bool ok = true;
  char prefix[kMaxPath];
  WideChar widePrefix[kMaxPath];
  size_t n = 0;  // narrow byte position
  size_t w = 0;  // wide unit position
  bool narrowEnded = narrow[0] == 0;
  for (;;) {
    WideChar c;
    if (useWide) {
      if (w >= kMaxPath || wideName[w] == 0) break;
      c = wideName[w];
    } else {
      if (narrowEnded) break;
      c = static_cast<uint8_t>(narrow[n]);
    }
    if (c == '\\') {
      if (useWide) {
        WideCopyBounded(widePrefix, wideName, w + 1);
      }
      // The narrow prefix is used while the narrow text lasts. After that it is converted from the
      // wide prefix, and becomes empty if the conversion fails.
      if (!narrowEnded) {
        CopyBounded(prefix, narrow, n + 1);
      } else if (!WideToAnsi(widePrefix, prefix, sizeof(prefix))) {
        prefix[0] = 0;
      }
      // A failure, an existing directory included, only clears ok; deeper levels are still tried.
      if (CreateDir(prefix, useWide ? widePrefix : nullptr, 0) != CreateDirDone) ok = false;
    }
    w++;
    if (!narrowEnded) {
      n = static_cast<size_t>(StepChar(narrow + n) - narrow);
      if (n >= kMaxPath || narrow[n] == 0) narrowEnded = true;
    }
  }
  WideChar last;
  if (useWide) {
    const size_t length = WideLength(wideName);
    last = length == 0 ? 0 : wideName[length - 1];
  } else {
    last = static_cast<uint8_t>(*LastCharOf(narrow));
  }
  // With lastIsFile false and no trailing separator, the whole name is created too: "a\b" yields
  // "a" in the loop and "a\b" here.
  if (!lastIsFile && !IsPathSeparator(last)) {
    if (CreateDir(narrow, useWide ? wideName : nullptr, 0) != CreateDirDone) ok = false;
  }
  return ok;
}

void SetTimesByName(const char* name, const TimeStamp* modification, const TimeStamp* creation,
                    const TimeStamp* access) {
  // Does nothing when NtMajorVersion is 0. Times that are null or have Year 0 are passed as null
  // and stay unchanged.
  if (NtMajorVersion() == 0) return;
  uint64_t m = 0, c = 0, a = 0;
  const bool useM = modification != nullptr && modification->Year != 0;
  const bool useC = creation != nullptr && creation->Year != 0;
  const bool useA = access != nullptr && access->Year != 0;
  if (useM) m = modification->ToFileTime();
  if (useC) c = creation->ToFileTime();
  if (useA) a = access->ToFileTime();
  const uint32_t attributes = GetAttributes(name, nullptr);
  // A read-only bit (0x01) is lifted for the call and the saved attributes are restored
  // afterwards. When the attributes cannot be read (0xFFFFFFFF), nothing is lifted.
  const bool cleared = attributes != 0xFFFFFFFFu && (attributes & 0x01) != 0;
  if (cleared) SetAttributesByName(name, nullptr, 0);
  NativeSetTimesByName(name, useC ? &c : nullptr, useA ? &a : nullptr, useM ? &m : nullptr);
  if (cleared) SetAttributesByName(name, nullptr, attributes);
}

// The result goes through a temporary, so source and destination may be one buffer. On failure
// source is copied, unless it is that same buffer.
void FullPathName(const char* source, char* destination) {
  char full[kMaxPath];
  if (NativeFullPathName(source, full, sizeof(full))) {
    CopyBounded(destination, full, kMaxPath);
  } else if (destination != source) {
    CopyBounded(destination, source, kMaxPath);
  }
}

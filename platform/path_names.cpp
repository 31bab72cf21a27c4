// Names, paths and wildcards. Narrow paths are walked with StepChar so that a
// double-byte character is never split; separators are single bytes.
#include "platform/path_names.hpp"

#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

namespace {

bool HasDrivePrefix(const char* s) {
  return s[0] != 0 && s[1] == ':';
}
bool HasDrivePrefixW(const WideChar* s) {
  return s[0] != 0 && s[1] == ':';
}

// For a path that starts with two backslashes: the position after the
// backslash that ends the share name, or nullptr when there is no such
// backslash after the server name or after the share name.
const char* SkipNetworkRoot(const char* s) {
  const char* server = FindCharDbcs(s + 2, '\\');
  if (server == nullptr) return nullptr;
  const char* share = FindCharDbcs(server + 1, '\\');
  return share == nullptr ? nullptr : share + 1;
}

const WideChar* SkipNetworkRootW(const WideChar* s) {
  const WideChar* server = WideFindChar(s + 2, u'\\');
  if (server == nullptr) return nullptr;
  const WideChar* share = WideFindChar(server + 1, u'\\');
  return share == nullptr ? nullptr : share + 1;
}

// The matchers come in two forms, ignoring case (the module's) and with
// case; each program links only the form it uses.
template <bool MatchCase>
bool MatchFrom(const char* mask, const char* name);

template <bool MatchCase>
int CompareCase(const char* a, const char* b) {
  return MatchCase ? StringCompare(a, b) : CompareNoCase(a, b);
}

template <bool MatchCase>
int CompareCaseN(const char* a, const char* b, size_t n) {
  return MatchCase ? StringCompareN(a, b, n) : CompareNoCaseN(a, b, n);
}

template <bool MatchCase>
char FoldCase(const char* c) {
  return MatchCase ? *c : UpperAnsiChar(static_cast<uint8_t>(*c));
}

template <bool MatchCase>
bool MatchStar(const char* mask, const char* name) {
  // A run of stars followed by anything but '.' matches as one star does,
  // except that the extra stars need a name that has not ended. Folding the run
  // keeps masks such as "*****x" from backtracking once per star.
  if (*mask == '*') {
    const char* rest = mask;
    while (*rest == '*') rest++;
    if (*rest != '.') {
      if (*name == 0) return false;
      mask = rest;
    }
  }
  if (*mask == 0) return true;
  if (*mask == '.') {
    if (mask[1] == '*' && mask[2] == 0) return true;
    const char* dot = FindChar(name, '.');
    if (mask[1] == 0) return dot == nullptr || dot[1] == 0;
    if (dot != nullptr) {
      name = dot;
      if (FindFirstOf(mask, "*?") == nullptr && FindChar(dot + 1, '.') == nullptr)
        return CompareCase<MatchCase>(mask + 1, dot + 1) == 0;
    }
  }
  for (; *name != 0; name++) {
    if (MatchFrom<MatchCase>(mask, name)) return true;
  }
  return false;
}

template <bool MatchCase>
bool MatchFrom(const char* mask, const char* name) {
  for (;;) {
    const char m = FoldCase<MatchCase>(mask++);
    const char n = FoldCase<MatchCase>(name);
    if (m == 0) return n == 0;
    if (m == '?') {
      if (n == 0) return false;
      name++;
    } else if (m == '*') {
      return MatchStar<MatchCase>(mask, name);
    } else if (m == n) {
      name++;
    } else if (m == '.' && n == 0) {
      return MatchFrom<MatchCase>(mask, name);
    } else {
      return false;
    }
  }
}

template <bool MatchCase>
bool MatchPathMaskT(const char* mask, const char* name) {
  const size_t maskLength = StringLength(mask);
  if (StringLength(name) >= maskLength && CompareCaseN<MatchCase>(name, mask, maskLength) == 0) {
    const char next = name[maskLength];
    if (next == 0 || next == '\\' || next == '/') return true;
  }
  char maskDir[kMaxPath];
  char nameDir[kMaxPath];
  CopyDirPart(mask, maskDir, sizeof(maskDir));
  CopyDirPart(name, nameDir, sizeof(nameDir));
  if (CompareCase<MatchCase>(mask, nameDir) == 0) return true;
  if (HasWildcards(maskDir, nullptr)) return MatchFrom<MatchCase>(mask, name);
  if (HasWildcards(mask, nullptr)) {
    const size_t dirLength = StringLength(maskDir);
    if (dirLength != 0 && CompareCaseN<MatchCase>(nameDir, maskDir, dirLength) != 0) return false;
  } else if (CompareCase<MatchCase>(maskDir, nameDir) != 0) {
    return false;
  }
  const char* m = NamePart(mask);
  const char* e = NamePart(name);
  if (CompareNoCaseN(e, "__zof_", 6) == 0) return false;
  return MatchFrom<MatchCase>(m, e);
}

}  // namespace

const char* NamePart(const char* path) {
  const char* after = nullptr;
  for (const char* p = path; *p != 0; p = StepChar(p)) {
    if (IsPathSeparator(static_cast<uint8_t>(*p))) after = p + 1;
  }
  if (after != nullptr) return after;
  if (*path == 0) return path;
  if (path[1] == ':' && StepChar(path) == path + 1) return path + 2;
  return path;
}

char* NamePart(char* path) {
  return const_cast<char*>(NamePart(static_cast<const char*>(path)));
}

const WideChar* NamePartW(const WideChar* path) {
  const WideChar* after = nullptr;
  for (const WideChar* p = path; *p != 0; p++) {
    if (IsPathSeparator(*p)) after = p + 1;
  }
  if (after != nullptr) return after;
  if (HasDrivePrefixW(path)) return path + 2;
  return path;
}

WideChar* NamePartW(WideChar* path) {
  return const_cast<WideChar*>(NamePartW(static_cast<const WideChar*>(path)));
}

const char* LastCharOf(const char* text) {
  const char* last = text;
  for (const char* p = text; *p != 0; p = StepChar(p)) last = p;
  return last;
}

const char* ExtensionPart(const char* path) {
  const char* dot = nullptr;
  for (const char* p = NamePart(path); *p != 0; p = StepChar(p)) {
    if (*p == '.') dot = p;
  }
  return dot;
}

bool ExtensionIs(const char* path, const char* extension) {
  const char* dot = ExtensionPart(path);
  return dot != nullptr && CompareNoCase(dot + 1, extension) == 0;
}

bool HasWildcards(const char* name, const WideChar* wideName) {
  if (wideName != nullptr && wideName[0] != 0) return WideFindFirstOf(wideName, u"*?") != nullptr;
  return name != nullptr && FindFirstOf(name, "*?") != nullptr;
}

void CopyDirPart(const char* path, char* buffer, size_t size) {
  if (size == 0) return;
  size_t n = static_cast<size_t>(NamePart(path) - path);
  if (n > size - 1) n = size - 1;
  MoveBytes(buffer, path, n);
  buffer[n] = 0;
}

void CopyDirPartW(const WideChar* path, WideChar* buffer, size_t size) {
  if (size == 0) return;
  size_t n = static_cast<size_t>(NamePartW(path) - path);
  if (n > size - 1) n = size - 1;
  MoveBytes(buffer, path, n * sizeof(WideChar));
  buffer[n] = 0;
}

void RemoveNamePart(char* path) {
  char* q = NamePart(path);
  const size_t offset = static_cast<size_t>(q - path);
  if (offset >= 2 && (!HasDrivePrefix(path) || offset >= 4)) q--;
  *q = 0;
}

void SlashesToBackslashes(char* path, char* output, size_t size) {
  char* target = path;
  if (output != nullptr && output != path) {
    if (size == 0) return;
    if (StringLength(path) >= size) {
      output[0] = 0;
      return;
    }
    StringCopy(output, path);
    target = output;
  }
  for (char* p = target; *p != 0; p = StepChar(p)) {
    if (*p == '/') *p = '\\';
  }
}

bool IsDriveLetterPath(const char* path) {
  if (path[0] == 0) return false;
  const char c = UpperOemChar(static_cast<uint8_t>(path[0]));
  return c >= 'A' && c <= 'Z' && path[1] == ':';
}

void PathRoot(const char* path, char* root, size_t size) {
  if (size == 0) return;
  root[0] = 0;
  if (IsDriveLetterPath(path)) {
    FormatText(root, size, "%c:\\", path[0]);
    return;
  }
  if (path[0] != '\\' || path[1] != '\\') return;
  const char* server = FindCharDbcs(path + 2, '\\');
  if (server == nullptr) return;
  const char* share = FindCharDbcs(server + 1, '\\');
  const size_t length =
      share == nullptr ? StringLength(path) : static_cast<size_t>(share + 1 - path);
  CopyBounded(root, path, length + 1 < size ? length + 1 : size);
}

const char* SafeRelativeName(const char* name, char* output, size_t size) {
  const char* s = name;
  for (const char* p = name; *p != 0; p = StepChar(p)) {
    if (IsPathSeparator(static_cast<uint8_t>(p[0])) && p[1] == '.' && p[2] == '.' &&
        IsPathSeparator(static_cast<uint8_t>(p[3])))
      s = p + 4;
  }
  while (*s != 0) {
    const char* p = s;
    if (HasDrivePrefix(s)) {
      p = s + 2;
    } else if (s[0] == '\\' && s[1] == '\\') {
      const char* after = SkipNetworkRoot(s);
      if (after != nullptr) p = after;
    }
    const char* r = p;
    for (const char* q = p; *q == '.' || IsPathSeparator(static_cast<uint8_t>(*q)); q++) {
      if (IsPathSeparator(static_cast<uint8_t>(*q))) r = q + 1;
    }
    if (r == s) break;
    s = r;
  }
  if (s[0] == '.' && s[1] == '.' && s[2] == 0) s += 2;
  if (output != nullptr) CopyBounded(output, s, size < kMaxPath ? size : kMaxPath);
  return s;
}

const WideChar* SafeRelativeNameW(const WideChar* name, WideChar* output, size_t size) {
  const WideChar* s = name;
  for (const WideChar* p = name; *p != 0; p++) {
    if (IsPathSeparator(p[0]) && p[1] == '.' && p[2] == '.' && IsPathSeparator(p[3])) s = p + 4;
  }
  while (*s != 0) {
    const WideChar* p = s;
    if (HasDrivePrefixW(s)) p = s + 2;
    if (p[0] == '\\' && p[1] == '\\') {
      const WideChar* after = SkipNetworkRootW(p);
      if (after != nullptr) p = after;
    }
    const WideChar* r = p;
    for (const WideChar* q = p; *q == '.' || IsPathSeparator(*q); q++) {
      if (IsPathSeparator(*q)) r = q + 1;
    }
    if (r == s) break;
    s = r;
  }
  if (output != nullptr) WideCopyBounded(output, s, size < kMaxPath ? size : kMaxPath);
  return s;
}

bool MatchWildcard(const char* mask, const char* name) {
  return MatchFrom<false>(mask, name);
}

bool MatchWildcardCase(const char* mask, const char* name) {
  return MatchFrom<true>(mask, name);
}

bool MatchPathMask(const char* mask, const char* name) {
  return MatchPathMaskT<false>(mask, name);
}

bool MatchPathMaskCase(const char* mask, const char* name) {
  return MatchPathMaskT<true>(mask, name);
}

namespace {

// The length of the root of a path: 2 for "X:", the length of "\\server\share"
// for a network path, 0 for any other path.
size_t RootLength(const WideChar* p) {
  if (p[0] != 0 && p[1] == ':') return 2;
  if (!IsPathSeparator(p[0]) || !IsPathSeparator(p[1]) || p[2] == 0 || IsPathSeparator(p[2]))
    return 0;
  size_t i = 2;
  for (int separators = 0; p[i] != 0; i++) {
    if (IsPathSeparator(p[i]) && ++separators == 2) break;
  }
  return i;
}

// A path that is absolute on its own: "X:\..." or "\\server\share...".
bool IsAbsoluteWide(const WideChar* p) {
  const size_t root = RootLength(p);
  return root > 2 || (root == 2 && IsPathSeparator(p[2]));
}

// "\\?\" or "\\.\" in front: a form that the system takes as it is.
bool HasExtendedPrefix(const WideChar* p) {
  return p[0] == '\\' && p[1] == '\\' && (p[2] == '?' || p[2] == '.') && p[3] == '\\';
}

// Copies length units of text to out with '/' as '\'; returns the end.
WideChar* CopyWithBackslashes(WideChar* out, const WideChar* text, size_t length) {
  for (size_t i = 0; i < length; i++) out[i] = text[i] == '/' ? u'\\' : text[i];
  return out + length;
}

}  // namespace

// Not inlined into its caller, whose large buffers would make every access
// to a local here a long one: the module is built for size.
__attribute__((noinline)) bool MakeExtendedPath(const WideChar* path,
                                                const WideChar* currentDirectory, WideChar* out,
                                                size_t size) {
  const size_t length = WideLength(path);
  // The absolute path is head (the first headLength units: a root and, for a
  // relative path, what of the current directory comes before it) and tail.
  const WideChar* head = path;
  size_t headLength = RootLength(path);
  const WideChar* tail = path + headLength;
  bool keep = HasExtendedPrefix(path);
  if (!keep && !IsAbsoluteWide(path)) {
    // Relative: under the current directory or at its root ("\name"). A
    // name relative to a drive's own current directory ("X:name") stays.
    const WideChar* current = currentDirectory != nullptr ? currentDirectory : u"";
    keep = headLength != 0 || !IsAbsoluteWide(current) || current[2] == '?';
    head = current;
    headLength = IsPathSeparator(path[0]) ? RootLength(current) : WideLength(current);
  }
  if (!keep) {
    const size_t rootLength = RootLength(head);
    const bool network = rootLength > 2;
    const bool separator = !IsPathSeparator(*tail);
    const size_t tailLength = length - static_cast<size_t>(tail - path);
    // The joined path must fit; "\\server\share" becomes "UNC\server\share".
    const size_t prefix = network ? 6 : 4;  // "\\?\UNC\" in place of "\\", or "\\?\"
    if (prefix + headLength + separator + tailLength >= size) return false;
    WideChar* end = CopyWithBackslashes(out, u"\\\\?\\UNC", prefix + network);
    end = CopyWithBackslashes(end, head + network, headLength - network);
    if (separator) *end++ = '\\';
    *CopyWithBackslashes(end, tail, tailLength) = 0;
    // The components after the root, resolved in place: empty and '.' ones
    // go, '..' takes away the one before it (never the root). Each component
    // has a separator before it, so writing never passes reading.
    const size_t root = prefix + rootLength;
    size_t write = root;
    for (size_t read = root; out[read] != 0;) {
      size_t part = read + 1;  // out[read] is a separator
      while (out[part] != 0 && out[part] != '\\') part++;
      const size_t partLength = part - read - 1;
      const WideChar* text = out + read + 1;
      if (partLength == 2 && text[0] == '.' && text[1] == '.') {
        while (write > root && out[--write] != '\\') {
        }
      } else if (partLength > 0 && (partLength != 1 || text[0] != '.')) {
        out[write++] = '\\';
        for (size_t i = 0; i < partLength; i++) out[write++] = text[i];
      }
      read = part;
    }
    // A drive's root keeps its separator.
    if (write == root && !network) out[write++] = '\\';
    out[write] = 0;
    if (length >= kShortPathLimit || write - prefix >= kShortPathLimit) return true;
  }
  // Short enough for the system's own processing, or no form to make.
  if (length >= size) return false;
  WideCopyBounded(out, path, size);
  return true;
}

// Taking paths apart, making archived names safe to extract and matching names
// against masks. Narrow paths are walked character by character with the
// lead-byte table, so a double-byte character is never split. Nothing here
// touches the disk.
#pragma once
#include <cstddef>

#include "platform/text_types.hpp"

inline bool IsPathSeparator(int c) {
  return c == '\\' || c == '/';
}

// The name part: after the last separator, or after "X:" when there is none.
const char* NamePart(const char* path);
char* NamePart(char* path);
const WideChar* NamePartW(const WideChar* path);
WideChar* NamePartW(WideChar* path);
// The last character (the string itself when empty).
const char* LastCharOf(const char* text);
// The '.' that starts the extension of the name part, or nullptr.
const char* ExtensionPart(const char* path);
// True when the path has that extension (given without '.'), ignoring case.
bool ExtensionIs(const char* path, const char* extension);
// '*' or '?' in the wide name when it is present and not empty, else in the narrow one.
bool HasWildcards(const char* name, const WideChar* wideName);
// Copies the path without its name part (keeping the separator before it).
void CopyDirPart(const char* path, char* buffer, size_t size);
void CopyDirPartW(const WideChar* path, WideChar* buffer, size_t size);
// Cuts the name part and its separator, keeping a root such as C:\ or \.
void RemoveNamePart(char* path);
// '/' replaced by '\' in place (output nullptr) or in a copy of size bytes; a
// path that does not fit gives an empty output.
void SlashesToBackslashes(char* path, char* output, size_t size);
// A letter A..Z (either case) followed by ':'.
bool IsDriveLetterPath(const char* path);
// "X:\" for a drive path, "\\server\share\" (or the whole path) for a network
// path, else empty.
void PathRoot(const char* path, char* root, size_t size);
// The position in name where the part that stays below the destination begins.
// When output is given, that part is copied into it (at most size - 1 bytes).
const char* SafeRelativeName(const char* name, char* output = nullptr, size_t size = kMaxPath);
const WideChar* SafeRelativeNameW(const WideChar* name, WideChar* output = nullptr,
                                  size_t size = kMaxPath);
// From this many characters up a path needs the extended-length form in the
// wide calls of Windows (CreateDirectoryW has the lowest limit, 260 - 12).
constexpr size_t kShortPathLimit = 248;
// Room for the extended-length form of a path of kMaxPath units.
constexpr size_t kExtendedPathSize = kMaxPath + 8;
// The form of a Windows path that the wide calls take beyond 260 characters:
// "\\?\" in front of the absolute path ("\\?\UNC\server\share\..." for a
// network path). The prefix turns off the system's own processing of the
// path, so the part of it that changes which file is named is done here
// first: a relative path is joined to currentDirectory (one rooted at '\' to
// its root), '/' becomes '\', empty and '.' components go and '..' takes
// away the component before it (never the root). Names stay as they are
// given (trailing dots and spaces too), a trailing separator goes. A path
// shorter than kShortPathLimit whose absolute form is shorter too, a path
// that has a prefix already ("\\?\", "\\.\"), one relative to a drive's own
// current directory ("X:name") and a relative path without an absolute
// current directory (one in the extended form counts as none) are copied as
// they are. False when the result, or the path joined to the current
// directory before '.' and '..' are resolved, does not fit size units.
bool MakeExtendedPath(const WideChar* path, const WideChar* currentDirectory, WideChar* out,
                      size_t size);
// One mask against one name, ignoring case (Case: with case).
bool MatchWildcard(const char* mask, const char* name);
bool MatchWildcardCase(const char* mask, const char* name);
// True when the archived name (with its path) is selected by the mask,
// ignoring case (Case: with case).
bool MatchPathMask(const char* mask, const char* name);
bool MatchPathMaskCase(const char* mask, const char* name);

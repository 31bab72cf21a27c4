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
// One mask against one name, ignoring case (Case: with case).
bool MatchWildcard(const char* mask, const char* name);
bool MatchWildcardCase(const char* mask, const char* name);
// True when the archived name (with its path) is selected by the mask,
// ignoring case (Case: with case).
bool MatchPathMask(const char* mask, const char* name);
bool MatchPathMaskCase(const char* mask, const char* name);

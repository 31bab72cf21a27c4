// Windows-only file-system services of the extraction: security descriptors,
// alternate data streams, the privileges they need, and renaming by name for
// the short-name fix. They exist only in the Win32 layer; on other systems
// these calls do nothing and report failure (security and stream sub-blocks
// are skipped there, and files have no short names to clash with).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/text_types.hpp"

#ifdef _WIN32

// Enables "SeSecurityPrivilege" and "SeRestorePrivilege" for the process; only
// the first call acts. True when the security privilege is held.
bool EnablePrivileges();
// Sets owner, group and discretionary list (and the system list when
// withSystemList) from a self-relative descriptor. The wide name is used when
// given, else the narrow one.
bool SetFileSecurityByName(const char* name, const WideChar* wideName, const uint8_t* descriptor,
                           size_t size, bool withSystemList);
// Sets the three times of a file exactly (raw UTC file times); the file is
// opened for update, shared for writing.
bool SetRawFileTimes(const char* name, const WideChar* wideName, uint64_t creation, uint64_t access,
                     uint64_t modification);
// The platform's move operation over narrow names.
bool RenameByName(const char* from, const char* to);
constexpr bool kHasSecurityAndStreams = true;

#else

inline bool EnablePrivileges() {
  return false;
}
inline bool SetFileSecurityByName(const char*, const WideChar*, const uint8_t*, size_t, bool) {
  return false;
}
inline bool SetRawFileTimes(const char*, const WideChar*, uint64_t, uint64_t, uint64_t) {
  return false;
}
inline bool RenameByName(const char*, const char*) {
  return false;
}
constexpr bool kHasSecurityAndStreams = false;

#endif

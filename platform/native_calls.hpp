// The system calls behind FileHandle, TimeStamp and the file-system operations:
// one declaration here, one implementation in win32/ and one in posix/. Only the
// platform layer includes this header.
#pragma once
#include <cstdint>

#include "platform/file_handle.hpp"
#include "platform/text_types.hpp"

struct FoundEntry;

// A file name for a system call: the wide form when Wide is set, else the narrow one.
struct NativeName {
  const char* Narrow;
  const WideChar* Wide;
};

// Picks the wide name when NtMajorVersion() is not 0 and the wide name is
// present and not empty, else the narrow name.
NativeName ChooseName(const char* name, const WideChar* wideName);

uint32_t NativeNtMajorVersion();

// Days since the 1st of January (the 1st is 0).
uint32_t YearDayOf(uint32_t year, uint32_t month, uint32_t day);

PlatformHandle NativeOpenFile(NativeName name, bool update, bool shareWrite);
PlatformHandle NativeCreateFile(NativeName name);
bool NativeCloseFile(PlatformHandle handle);
// False on failure; *done holds the bytes moved (also a partial count on failure).
bool NativeReadFile(PlatformHandle handle, void* buffer, uint32_t size, uint32_t* done);
bool NativeWriteFile(PlatformHandle handle, const void* buffer, uint32_t size, uint32_t* done);
// False only when the platform reports a failure; *position is the new position.
bool NativeSeekFile(PlatformHandle handle, int64_t distance, SeekOrigin origin, int64_t* position);
bool NativeTruncateFile(PlatformHandle handle);
// Sets the given UTC file times (nullptr: unchanged) in one call.
void NativeSetFileTimes(PlatformHandle handle, const uint64_t* creation, const uint64_t* access,
                        const uint64_t* modification);
bool NativeIsDevice(PlatformHandle handle);

uint32_t NativeGetAttributes(NativeName name);
bool NativeSetAttributes(NativeName name, uint32_t attributes);
bool NativeDelete(NativeName name);
// 0 created; 2 parent missing; 1 other failure.
int NativeCreateDir(NativeName name);
// Opens name (file or directory) for setting times and sets the given ones.
void NativeSetTimesByName(const char* name, const uint64_t* creation, const uint64_t* access,
                          const uint64_t* modification);
bool NativeFullPathName(const char* source, char* destination, size_t size);

// Starts (first) or continues a directory search over mask / wideMask and fills
// data; *search holds the platform search handle. False when nothing (more) was found.
bool NativeFind(const char* mask, const WideChar* wideMask, bool first, intptr_t* search,
                FoundEntry* data);
void NativeFindClose(intptr_t search);

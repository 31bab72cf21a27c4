// File access on Windows: the narrow (A) and wide (W) kernel calls, picked by
// the caller through NativeName; long paths take the wide call (SystemPath).
#include <windows.h>

#include "platform/native_calls.hpp"
#include "platform/win32/system_path.hpp"

namespace {

HANDLE AsHandle(PlatformHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

FILETIME ToFileTimeRecord(uint64_t value) {
  FILETIME ft;
  // The 64-bit count is split into two 32-bit halves: 0x100000002 gives low 2 and high 1.
  ft.dwLowDateTime = static_cast<DWORD>(value);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

HANDLE OpenByName(NativeName name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const SystemPath path(name);
  // The wide call is used whenever SystemPath produced a wide path; the narrow name is used only
  // otherwise.
  if (path.Wide() != nullptr)
    return CreateFileW(path.Wide(), access, share, nullptr, disposition, flags, nullptr);
  return CreateFileA(path.Narrow(), access, share, nullptr, disposition, flags, nullptr);
}

}  // namespace

uint32_t NativeNtMajorVersion() {
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);  // the 148-byte record
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
  // Gives 0 when the call fails or the system is not NT-based, so any nonzero result is an NT
  // major version.
  if (!ok || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
  return info.dwMajorVersion;
}

PlatformHandle NativeOpenFile(NativeName name, bool update, bool shareWrite) {
  // Reading is always requested and always shared; writing is added when update is set, and other
  // handles may write only with shareWrite.
  const DWORD access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
  const DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  const HANDLE handle = OpenByName(name, access, share, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  return reinterpret_cast<PlatformHandle>(handle);
}

PlatformHandle NativeCreateFile(NativeName name) {
  // A symbolic link (a file with a reparse point) is removed, not written
  // through: the new file takes its place.
  const DWORD attributes = NativeGetAttributes(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    NativeDelete(name);
  }
  // CREATE_ALWAYS truncates an existing file to zero length; while it is open, other handles may
  // read the file but not write it.
  const HANDLE handle =
      OpenByName(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0);
  return reinterpret_cast<PlatformHandle>(handle);
}

bool NativeCloseFile(PlatformHandle handle) {
  return CloseHandle(AsHandle(handle)) != 0;
}

bool NativeReadFile(PlatformHandle handle, void* buffer, uint32_t size, uint32_t* done) {
  DWORD count = 0;
  const BOOL ok = ReadFile(AsHandle(handle), buffer, size, &count, nullptr);
  *done = count;
  return ok != 0;
}

bool NativeWriteFile(PlatformHandle handle, const void* buffer, uint32_t size, uint32_t* done) {
  DWORD count = 0;
  const BOOL ok = WriteFile(AsHandle(handle), buffer, size, &count, nullptr);
  *done = count;
  // A write that stores fewer bytes than asked counts as a failure even when the call succeeded;
  // done still reports the bytes written.
  return ok != 0 && count == size;
}

bool NativeSeekFile(PlatformHandle handle, int64_t distance, SeekOrigin origin, int64_t* position) {
  const DWORD method = origin == SeekOrigin::Begin     ? FILE_BEGIN
                       : origin == SeekOrigin::Current ? FILE_CURRENT
                                                       : FILE_END;
  // The high 32 bits go in through high and come back as the high part of the new position, which
  // is joined with the returned low part: a new position of 0x100000010 gives high 1 and low 0x10.
  LONG high = static_cast<LONG>(distance >> 32);
  // The last error tells a failure from a position whose low part is all ones.
  SetLastError(NO_ERROR);
  const DWORD low =
      SetFilePointer(AsHandle(handle), static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *position = static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low);
  return true;
}

bool NativeTruncateFile(PlatformHandle handle) {
  return SetEndOfFile(AsHandle(handle)) != 0;
}

void NativeSetFileTimes(PlatformHandle handle, const uint64_t* creation, const uint64_t* access,
                        const uint64_t* modification) {
  FILETIME c, a, m;
  // Only the times given are converted; a null pointer reaches SetFileTime as null, which leaves
  // that time unchanged.
  if (creation != nullptr) c = ToFileTimeRecord(*creation);
  if (access != nullptr) a = ToFileTimeRecord(*access);
  if (modification != nullptr) m = ToFileTimeRecord(*modification);
  SetFileTime(AsHandle(handle), creation != nullptr ? &c : nullptr,
              access != nullptr ? &a : nullptr, modification != nullptr ? &m : nullptr);
}

bool NativeIsDevice(PlatformHandle handle) {
  const DWORD type = GetFileType(AsHandle(handle));
  // Character devices, such as the console, and pipes count as devices; disk files and unknown
  // types do not.
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

namespace {

// The calls on a name alone, behind one SystemPath (its buffer and the
// choice of call once, not at every call).
enum class NameCall { GetAttributes, SetAttributes, Delete, CreateDir };

// Returns the raw result of the chosen call: the attributes or INVALID_FILE_ATTRIBUTES for
// GetAttributes, nonzero or zero for the others; attributes is used only by SetAttributes.
uint32_t CallByName(NativeName name, NameCall call, uint32_t attributes) {
  const SystemPath path(name);
  const wchar_t* wide = path.Wide();
  const char* narrow = path.Narrow();
  switch (call) {
    case NameCall::GetAttributes:
      return wide != nullptr ? GetFileAttributesW(wide) : GetFileAttributesA(narrow);
    case NameCall::SetAttributes:
      return wide != nullptr ? SetFileAttributesW(wide, attributes)
                             : SetFileAttributesA(narrow, attributes);
    case NameCall::Delete:
      return wide != nullptr ? DeleteFileW(wide) : DeleteFileA(narrow);
    case NameCall::CreateDir:
      return wide != nullptr ? CreateDirectoryW(wide, nullptr) : CreateDirectoryA(narrow, nullptr);
  }
  return 0;
}

}  // namespace

uint32_t NativeGetAttributes(NativeName name) {
  return CallByName(name, NameCall::GetAttributes, 0);
}

bool NativeSetAttributes(NativeName name, uint32_t attributes) {
  return CallByName(name, NameCall::SetAttributes, attributes) != 0;
}

bool NativeDelete(NativeName name) {
  return CallByName(name, NameCall::Delete, 0) != 0;
}

int NativeCreateDir(NativeName name) {
  // Returns 0 on success, 2 when the path leading to the directory does not exist, and 1 for any
  // other failure, such as an existing entry.
  if (CallByName(name, NameCall::CreateDir, 0) != 0) return 0;
  const DWORD error = GetLastError();
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? 2 : 1;
}

void NativeSetTimesByName(const char* name, const uint64_t* creation, const uint64_t* access,
                          const uint64_t* modification) {
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFile open directories as well as files, so their times
  // can be set too; the name is always passed narrow.
  const HANDLE handle =
      OpenByName(NativeName{name, nullptr}, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  // A name that cannot be opened is skipped without any report.
  if (handle == INVALID_HANDLE_VALUE) return;
  NativeSetFileTimes(reinterpret_cast<PlatformHandle>(handle), creation, access, modification);
  CloseHandle(handle);
}

bool NativeFullPathName(const char* source, char* destination, size_t size) {
  const DWORD length = GetFullPathNameA(source, static_cast<DWORD>(size), destination, nullptr);
  // When the buffer is too small, GetFullPathNameA returns the length needed including the
  // terminator, so length < size holds only when the whole path fit: a 12-character path with size
  // 10 gives 13 and false.
  return length != 0 && length < size;
}

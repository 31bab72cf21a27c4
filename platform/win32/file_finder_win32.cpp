// Directory searches on Windows: FindFirstFileW/FindNextFileW on NT-family
// systems, the narrow calls otherwise.
#include <windows.h>

#include "platform/code_pages.hpp"
#include "platform/file_finder.hpp"
#include "platform/native_calls.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/win32/system_path.hpp"

namespace {

// Joins the two 32-bit halves of a FILETIME into one 64-bit count of 100-nanosecond intervals,
// with the high half in the upper 32 bits.
uint64_t FromRecord(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The fields that the wide and the narrow search records share, in one copy
// of the code for both.
void FillCommon(DWORD attributes, const FILETIME& creation, const FILETIME& access,
                const FILETIME& modification, DWORD sizeHigh, DWORD sizeLow, FoundEntry* data) {
  // For example, sizeHigh 1 and sizeLow 5 give 4294967301 bytes.
  data->Size = static_cast<int64_t>((static_cast<uint64_t>(sizeHigh) << 32) | sizeLow);
  data->Attributes = attributes;
  data->RawCreationTime = FromRecord(creation);
  data->RawAccessTime = FromRecord(access);
  data->RawModificationTime = FromRecord(modification);
  // The TimeStamp fields are derived from the raw values just stored, so the raw and broken-down
  // times of an entry always agree.
  data->ModificationTime.FromFileTime(data->RawModificationTime);
  data->CreationTime.FromFileTime(data->RawCreationTime);
  data->AccessTime.FromFileTime(data->RawAccessTime);
}

// On the first call it opens a search and stores the handle in *search; later calls continue that
// handle. A non-empty wide mask wins, and otherwise the narrow mask is converted. Returns false at
// the end of the listing or on failure, and in that case *search keeps its earlier value.
bool FindWide(const char* mask, const WideChar* wideMask, bool first, intptr_t* search,
              FoundEntry* data) {
  WideChar path[kMaxPath];
  if (wideMask != nullptr && wideMask[0] != 0) {
    WideCopyBounded(path, wideMask, kMaxPath);
  } else if (!AnsiToWide(mask, path, kMaxPath)) {
    // A failed conversion still leaves the buffer terminated.
    path[kMaxPath - 1] = 0;
  }
  WIN32_FIND_DATAW found;
  if (first) {
    // The system may get the extended-length form of the mask, but the directory prefix below is
    // taken from path, so the entry names keep the form the caller gave.
    const SystemPath system(NativeName{nullptr, path});
    const HANDLE handle = FindFirstFileW(system.Wide(), &found);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *search = reinterpret_cast<intptr_t>(handle);
  } else if (!FindNextFileW(reinterpret_cast<HANDLE>(*search), &found)) {
    return false;
  }
  // keep is the length of the directory prefix. For C:\dir\*.txt, NamePartW points at "*.txt" and
  // keep is 7, so "C:\dir\" is copied; the bound keep + 1 leaves room for the terminator.
  const size_t keep = static_cast<size_t>(NamePartW(path) - path);
  WideCopyBounded(data->WideName, path, keep + 1);
  WideAppendBounded(data->WideName, reinterpret_cast<const WideChar*>(found.cFileName), kMaxPath);
  if (!WideToAnsi(data->WideName, data->Name, kMaxPath)) data->Name[kMaxPath - 1] = 0;
  // An entry without a short name, or one that fails to convert, gets an empty ShortName.
  if (!WideToAnsi(reinterpret_cast<const WideChar*>(found.cAlternateFileName), data->ShortName,
                  kMaxPath))
    data->ShortName[0] = 0;
  FillCommon(found.dwFileAttributes, found.ftCreationTime, found.ftLastAccessTime,
             found.ftLastWriteTime, found.nFileSizeHigh, found.nFileSizeLow, data);
  // An all-ASCII name clears WideName, so WideName is non-empty only when Name cannot hold the
  // name exactly.
  if (IsPlainAscii(data->WideName)) data->WideName[0] = 0;
  return true;
}

// Mirrors FindWide with the ANSI calls. Here the narrow mask wins, and the mask goes to the system
// as given, without SystemPath.
bool FindNarrow(const char* mask, const WideChar* wideMask, bool first, intptr_t* search,
                FoundEntry* data) {
  char path[kMaxPath];
  if (mask != nullptr && mask[0] != 0) {
    CopyBounded(path, mask, kMaxPath);
  } else if (!WideToAnsi(EmptyIfNull(wideMask), path, kMaxPath)) {
    path[kMaxPath - 1] = 0;
  }
  WIN32_FIND_DATAA found;
  if (first) {
    const HANDLE handle = FindFirstFileA(path, &found);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *search = reinterpret_cast<intptr_t>(handle);
  } else if (!FindNextFileA(reinterpret_cast<HANDLE>(*search), &found)) {
    return false;
  }
  const size_t keep = static_cast<size_t>(NamePart(path) - path);
  CopyBounded(data->Name, path, keep + 1);
  AppendBounded(data->Name, found.cFileName, kMaxPath);
  // WideName is derived from the narrow result and is cleared again below when the name is plain
  // ASCII.
  if (!AnsiToWide(data->Name, data->WideName, kMaxPath)) data->WideName[kMaxPath - 1] = 0;
  CopyBounded(data->ShortName, found.cAlternateFileName, kMaxPath);
  FillCommon(found.dwFileAttributes, found.ftCreationTime, found.ftLastAccessTime,
             found.ftLastWriteTime, found.nFileSizeHigh, found.nFileSizeLow, data);
  if (IsPlainAscii(data->Name)) data->WideName[0] = 0;
  return true;
}

}  // namespace

// -1 in *search means no search is open, so a continuation fails at once without a system call. A
// non-zero NT major version selects the wide calls.
bool NativeFind(const char* mask, const WideChar* wideMask, bool first, intptr_t* search,
                FoundEntry* data) {
  if (!first && *search == -1) return false;
  if (NtMajorVersion() != 0) return FindWide(mask, wideMask, first, search, data);
  return FindNarrow(mask, wideMask, first, search, data);
}

// Only a real handle is closed. -1 is ignored, so closing after a failed first find does nothing.
void NativeFindClose(intptr_t search) {
  if (search != -1) FindClose(reinterpret_cast<HANDLE>(search));
}

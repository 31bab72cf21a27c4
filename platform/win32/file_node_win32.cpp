// Nodes on Windows: files and directories by their attributes (a link is
// followed), no permission bits and no links; renaming with replacement.
#include <windows.h>

#include "platform/file_node.hpp"
#include "platform/native_calls.hpp"
#include "platform/win32/system_path.hpp"

// info is reset first, so it holds defaults on failure. A directory reports size 0, and
// ModificationTime stays the raw UTC FILETIME. The wide call is used whenever SystemPath produced
// a wide name.
bool LookUpNode(const char* name, const WideChar* wideName, NodeInfo* info) {
  *info = NodeInfo();
  const SystemPath path(ChooseName(name, wideName));
  WIN32_FILE_ATTRIBUTE_DATA data;
  const BOOL ok = path.Wide() != nullptr
                      ? GetFileAttributesExW(path.Wide(), GetFileExInfoStandard, &data)
                      : GetFileAttributesExA(path.Narrow(), GetFileExInfoStandard, &data);
  if (!ok) return false;
  // Any entry with the directory attribute is a directory; every other entry, devices included,
  // counts as a file.
  const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->Kind = directory ? NodeKind::Directory : NodeKind::File;
  info->Size = directory ? 0
                         : static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                                data.nFileSizeLow);
  info->ModificationTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
  return true;
}

// Unlike the lookup by name, this also gives Device (the volume serial number) and Inode (the
// 64-bit file index), which together identify the file on its volume. A directory's size is not
// zeroed here.
bool LookUpOpenNode(const FileHandle& file, NodeInfo* info) {
  *info = NodeInfo();
  BY_HANDLE_FILE_INFORMATION data;
  if (!file.IsOpen() || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.Handle), &data)) {
    return false;
  }
  const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->Kind = directory ? NodeKind::Directory : NodeKind::File;
  info->Size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  info->ModificationTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
  info->Device = data.dwVolumeSerialNumber;
  info->Inode = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
  return true;
}

// When the lookup fails the file is closed again, so the caller gets either an open handle with
// filled info or a closed handle.
bool OpenAndLookUp(FileHandle& file, const char* name, const WideChar* wideName, NodeInfo* info) {
  if (!file.Open(name, wideName)) return false;
  if (LookUpOpenNode(file, info)) return true;
  file.Close();
  return false;
}

// Directory access is tested by starting a search for name\* and closing it at once. Only the
// narrow name is used; for example, "C:\dir" becomes "C:\dir\*".
bool CanListDirectory(const char* name, const WideChar* wideName) {
  (void)wideName;
  char mask[kMaxPath + 2];
  size_t length = 0;
  while (name[length] != 0 && length < kMaxPath - 1) {
    mask[length] = name[length];
    ++length;
  }
  // length is at most kMaxPath - 1 here, so the two added characters and the terminator end at
  // index kMaxPath + 1, inside the array.
  mask[length++] = '\\';
  mask[length++] = '*';
  mask[length] = 0;
  const SystemPath path(NativeName{mask, nullptr});
  HANDLE search;
  if (path.Wide() != nullptr) {
    WIN32_FIND_DATAW data;
    search = FindFirstFileW(path.Wide(), &data);
  } else {
    WIN32_FIND_DATAA data;
    search = FindFirstFileA(path.Narrow(), &data);
  }
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool ReadLinkTarget(const char*, const WideChar*, char* target, size_t size) {
  // There are no links here: the target is emptied when it has room, and the call reports failure.
  if (size > 0) target[0] = 0;
  return false;
}

bool MakeSymbolicLink(const char*, const WideChar*, const char*) {
  return false;
}

bool SetPermissions(const char*, const WideChar*, uint32_t) {
  return false;
}

bool ReplaceByName(const char* from, const WideChar* wideFrom, const char* to,
                   const WideChar* wideTo) {
  // MOVEFILE_WRITE_THROUGH makes the move return only after it has been flushed to disk.
  // MOVEFILE_REPLACE_EXISTING overwrites an existing target.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  return MoveByName(ChooseName(from, wideFrom), ChooseName(to, wideTo), flags);
}

// The shell's delete operation.
#include "sfx/win32/shell_delete_win32.hpp"

#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include "platform/text_types.hpp"

void ShellDeleteTree(const char* path) {
  // The shell wants a full path in a list ended by two zeros.
  char list[kMaxPath + 1];
  DWORD length = GetFullPathNameA(path, kMaxPath, list, nullptr);
  if (length == 0 || length >= kMaxPath) return;
  list[length + 1] = 0;
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&operation);
}

// The temporary folder's system operations on Win32.
#include <windows.h>

#include "sfx/temp_folder.hpp"
#include "sfx/win32/shell_delete_win32.hpp"

namespace {

class Win32TempFolderOperations final : public TempFolderOperations {
 public:
  void CurrentFolder(char* buffer, size_t size) override {
    if (size == 0) return;
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    // A length of zero means failure, and one at or above size means the buffer was too small, so
    // both leave an empty string instead of a partial path.
    if (length == 0 || length >= size) buffer[0] = 0;
  }
  void SetCurrentFolder(const char* folder) override { SetCurrentDirectoryA(folder); }
  void DeleteTree(const char* folder) override { ShellDeleteTree(folder); }
  bool Exists(const char* folder) override {
    return GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES;
  }
  void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
};

// The one instance of the process, handed out by reference below; callers share it and never own
// it.
Win32TempFolderOperations operations;

}  // namespace

TempFolderOperations& DefaultTempFolderOperations() {
  return operations;
}

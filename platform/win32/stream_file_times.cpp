// What the stream sub-blocks and the short-name fix need besides FileHandle:
// setting a file's raw times back, and renaming by name.
#include <windows.h>

#include "platform/file_handle.hpp"
#include "platform/native_calls.hpp"
#include "platform/security.hpp"
#include "platform/win32/system_path.hpp"

bool SetRawFileTimes(const char* name, const WideChar* wideName, uint64_t creation, uint64_t access,
                     uint64_t modification) {
  FileHandle file;
  file.ReportErrors = false;
  if (!file.Open(name, wideName, true, true)) return false;
  NativeSetFileTimes(file.Handle, &creation, &access, &modification);
  file.Close();
  return true;
}

bool RenameByName(const char* from, const char* to) {
  return MoveByName(NativeName{from, nullptr}, NativeName{to, nullptr}, MOVEFILE_COPY_ALLOWED);
}

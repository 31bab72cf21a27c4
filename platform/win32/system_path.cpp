// SystemPath: the name a file call is given (see system_path.hpp); MoveByName
// over two of them.
#include "platform/win32/system_path.hpp"

#include <windows.h>

#include "platform/code_pages.hpp"
#include "platform/file_handle.hpp"

SystemPath::SystemPath(NativeName name) {
  if (name.Narrow != nullptr) narrow_ = name.Narrow;
  const WideChar* source = name.Wide;
  WideChar converted[kMaxPath];
  if (source == nullptr) {
    if (NtMajorVersion() == 0 || !AnsiToWide(narrow_, converted, kMaxPath)) return;
    source = converted;
  }
  // The current directory as the module sets it, through the narrow call.
  char narrowCurrent[kMaxPath];
  WideChar current[kMaxPath];
  const DWORD length = GetCurrentDirectoryA(kMaxPath, narrowCurrent);
  if (length == 0 || length >= kMaxPath || !AnsiToWide(narrowCurrent, current, kMaxPath)) {
    current[0] = 0;
  }
  // A path and a current directory within the limit of a path always fit.
  if (MakeExtendedPath(source, current, extended_, kExtendedPathSize)) {
    wide_ = reinterpret_cast<const wchar_t*>(extended_);
  }
}

bool MoveByName(NativeName from, NativeName to, uint32_t flags) {
  const SystemPath source(from);
  const SystemPath target(to);
  if (source.Wide() != nullptr && target.Wide() != nullptr) {
    return MoveFileExW(source.Wide(), target.Wide(), flags) != 0;
  }
  return MoveFileExA(source.Narrow(), target.Narrow(), flags) != 0;
}

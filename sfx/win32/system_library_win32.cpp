// Loading libraries from the system folder.
#include "sfx/win32/system_library_win32.hpp"

#include "platform/strings.hpp"
#include "platform/text_types.hpp"

namespace {

// Library search flags (from Windows 8 on, and on Windows 7 and Vista with
// their update); named here for headers that only know older systems.
constexpr DWORD kSearchUserDirs = 0x00000400;
constexpr DWORD kSearchSystem32 = 0x00000800;

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryCall = BOOL(WINAPI*)(LPCSTR);

template <typename Function>
Function KernelFunction(const char* name) {
  return LibraryFunction<Function>(GetModuleHandleA("kernel32.dll"), name);
}

// The search flags of LoadLibraryEx exist exactly where AddDllDirectory does.
bool SystemSearchFlagsWork() {
  return KernelFunction<FARPROC>("AddDllDirectory") != nullptr;
}

}  // namespace

void RestrictLibrarySearch() {
  auto setDefault = KernelFunction<SetDefaultDllDirectoriesCall>("SetDefaultDllDirectories");
  if (setDefault != nullptr) setDefault(kSearchUserDirs | kSearchSystem32);
  auto setDirectory = KernelFunction<SetDllDirectoryCall>("SetDllDirectoryA");
  if (setDirectory != nullptr) setDirectory("");
}

HMODULE LoadSystemLibrary(const char* name) {
  if (SystemSearchFlagsWork()) return LoadLibraryExA(name, nullptr, kSearchSystem32);
  char path[kMaxPath];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  if (path[length - 1] != '\\') AppendBounded(path, "\\", sizeof(path));
  if (StringLength(path) + StringLength(name) >= sizeof(path)) return nullptr;
  StringAppend(path, name);
  return LoadLibraryA(path);
}

// The module's entry point: installs the window operations and runs the main
// routine, which ends the process.
#include <windows.h>

#include "platform/host.hpp"
#include "platform/text_types.hpp"
#include "sfx/sfx_main.hpp"
#include "sfx/win32/dialog_host_win32.hpp"
#include "sfx/win32/module_windows_win32.hpp"

namespace {
DialogHost host;
Win32ModuleWindows windows;
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetHost(&host);
  char moduleFileName[kMaxPath];
  DWORD length = GetModuleFileNameA(nullptr, moduleFileName, sizeof(moduleFileName));
  if (length == 0 || length >= sizeof(moduleFileName)) moduleFileName[0] = 0;
  SfxMain(GetCommandLineA(), moduleFileName, windows);
}

// The module's entry point: installs the window operations and runs the main
// routine, which ends the process.
//
// The module is linked without the C run-time's start-up code (the linker is
// told to start at ModuleStart): it takes its command line from the system,
// has no arguments vector, no thread-local data and no run-time relocations,
// and ends with ExitProcess, so that code would only add to its size. What it
// did that the module needs is done here: the constructors of static objects
// are run before anything else.
#include <windows.h>

#include "platform/host.hpp"
#include "platform/text_types.hpp"
#include "sfx/sfx_main.hpp"
#include "sfx/win32/dialog_host_win32.hpp"
#include "sfx/win32/module_windows_win32.hpp"

using StaticConstructor = void (*)();

// The linker's list of the constructors of static objects.
extern "C" StaticConstructor __CTOR_LIST__[];

namespace {

DialogHost host;
Win32ModuleWindows windows;

// Runs the constructors of static objects in the order the run-time's own
// start-up code uses: the linker's list starts with -1 (or the count) and ends
// with a null entry, and is run from its end towards its start.
void RunStaticConstructors() {
  size_t count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) count++;
  for (size_t i = count; i >= 1; i--) __CTOR_LIST__[i]();
}

}  // namespace

extern "C" {

// Destructors of static objects are never run: the process ends in
// DialogHost::EndProcess (ExitProcess), never by returning from here. Their
// registrations are dropped rather than handed to the C library, which could
// run them while the system libraries are being unloaded.
int __cdecl atexit(void(__cdecl*)(void)) {
  return 0;
}

[[noreturn]] void ModuleStart() {
  RunStaticConstructors();
  SetHost(&host);
  char moduleFileName[kMaxPath];
  DWORD length = GetModuleFileNameA(nullptr, moduleFileName, sizeof(moduleFileName));
  if (length == 0 || length >= sizeof(moduleFileName)) moduleFileName[0] = 0;
  SfxMain(GetCommandLineA(), moduleFileName, windows);
}

}  // extern "C"

// Libraries of the system, loaded from the system folder only. An installer
// usually runs from a download folder, where anyone may have left a library
// with a system library's name; neither that folder nor the current one is
// searched.
#pragma once
#include <windows.h>

// Makes the system folder (and folders the process adds itself) the only
// places later library loads search, where the system can do that; otherwise
// at least takes the current folder out of the search.
void RestrictLibrarySearch();
// Loads a library of the system folder by its bare name; nullptr when it is
// missing.
HMODULE LoadSystemLibrary(const char* name);
// A function of a loaded library as the given pointer type; nullptr when the
// library or the function is missing. name may also be an ordinal
// (MAKEINTRESOURCEA).
template <typename Function>
Function LibraryFunction(HMODULE library, const char* name) {
  if (library == nullptr) return nullptr;
  // Through the plain function pointer type, which any function pointer may
  // be cast from and to.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The user-interface services on Win32. Placeholders except the common
// controls.
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include "sfx/ui_services.hpp"

void SaveDestination(const char*) {}

bool ChooseFolder(void*, const char*, char*) {
  return false;
}

bool ChooseFile(void*, const char*, char*, bool, const char*) {
  return false;
}

void EnableAutoComplete(void*) {}

void LoadUiComponents() {
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
}

void ReleaseUiComponents() {}

// The module's icon and bitmap, the common controls, and the start dialog.
#include "sfx/win32/module_windows_win32.hpp"

#include <windows.h>

#include "resources/resource_ids.h"
#include "sfx/html_viewer.hpp"
#include "sfx/start_dialog_state.hpp"
#include "sfx/ui_services.hpp"
#include "sfx/win32/start_dialog_win32.hpp"

namespace {

HICON moduleIcon = nullptr;
HBITMAP moduleBitmap = nullptr;

}  // namespace

void Win32ModuleWindows::LoadImages() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  moduleIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MODULE_ICON));
  moduleBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_MODULE_BITMAP));
}

void Win32ModuleWindows::LoadUiComponents() {
  ::LoadUiComponents();
}

bool Win32ModuleWindows::HasDialog(const char* name) {
  return FindResourceA(GetModuleHandleA(nullptr), name, MAKEINTRESOURCEA(5)) != nullptr;
}

void Win32ModuleWindows::RunStartDialog() {
  RunStartDialogBox(moduleIcon, moduleBitmap);
  MainDialog = nullptr;
  // The viewer's window went with the dialog; forget it.
  StartDialogViewer.DestroyHtmlWindow();
}

void Win32ModuleWindows::ReleaseUiComponents() {
  ::ReleaseUiComponents();
}

void Win32ModuleWindows::ReleaseImages() {
  if (moduleIcon != nullptr) DestroyIcon(moduleIcon);
  if (moduleBitmap != nullptr) DeleteObject(moduleBitmap);
  moduleIcon = nullptr;
  moduleBitmap = nullptr;
}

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

constexpr int kDesignDpi = 96;

}  // namespace

// Loads the logo and scales it by dpi/96 when the screen's vertical DPI is above 96. For example,
// at 144 DPI a 200×60 bitmap becomes 300×90. When no screen DC can be had, the design DPI is
// assumed, so nothing is scaled.
void* LoadLogoBitmap() {
  HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_MODULE_BITMAP));
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  BITMAP info;
  if (bitmap != nullptr && dpi > kDesignDpi && GetObjectA(bitmap, sizeof(info), &info) != 0) {
    // The copy replaces the original, which it deletes.
    HANDLE scaled = CopyImage(bitmap, IMAGE_BITMAP, MulDiv(info.bmWidth, dpi, kDesignDpi),
                              MulDiv(info.bmHeight, dpi, kDesignDpi), LR_COPYDELETEORG);
    if (scaled != nullptr) bitmap = static_cast<HBITMAP>(scaled);
  }
  return bitmap;
}

void Win32ModuleWindows::LoadImages() {
  // ReleaseImages destroys both handles loaded here, and RunStartDialog hands them to the start
  // dialog in between.
  moduleIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MODULE_ICON));
  moduleBitmap = static_cast<HBITMAP>(LoadLogoBitmap());
}

void Win32ModuleWindows::LoadUiComponents() {
  ::LoadUiComponents();
}

bool Win32ModuleWindows::HasDialog(const char* name) {
  // Resource type 5 is RT_DIALOG, so this tells whether the module holds a dialog template of that
  // name.
  return FindResourceA(GetModuleHandleA(nullptr), name, MAKEINTRESOURCEA(5)) != nullptr;
}

void Win32ModuleWindows::RunStartDialog() {
  RunStartDialogBox(moduleIcon, moduleBitmap);
  // RunStartDialogBox returns only after the modal dialog has ended, so the shared dialog handle
  // no longer names a live window.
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
  // With the handles reset, a repeated call does nothing.
  moduleIcon = nullptr;
  moduleBitmap = nullptr;
}

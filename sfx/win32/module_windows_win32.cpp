// The module's icon and bitmap, the common controls, and the start dialog. The
// dialog shows its template; Install and Cancel only close it for now.
#include "sfx/win32/module_windows_win32.hpp"

#include <windows.h>

#include "platform/error_reporter.hpp"
#include "resources/resource_ids.h"
#include "sfx/start_dialog_state.hpp"
#include "sfx/ui_services.hpp"

namespace {

HICON moduleIcon = nullptr;
HBITMAP moduleBitmap = nullptr;

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      MainDialog = dialog;
      if (moduleIcon != nullptr) {
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(moduleIcon));
      }
      if (moduleBitmap != nullptr) {
        SendDlgItemMessageA(dialog, IDC_START_BITMAP, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(moduleBitmap));
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (FatalStop) RunState = RunStateValue::Closed;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          RunState = RunStateValue::Closed;
          EndDialog(dialog, 0);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void Win32ModuleWindows::LoadImages() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  moduleIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MODULE_ICON));
  moduleBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_MODULE_BITMAP));
}

void Win32ModuleWindows::LoadUiComponents() {
  ::LoadUiComponents();
}

void Win32ModuleWindows::RunStartDialog() {
  DialogBoxParamA(GetModuleHandleA(nullptr), "STARTDLG", nullptr, StartDialogProc, 0);
  MainDialog = nullptr;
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

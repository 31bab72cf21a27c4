// The start dialog on Win32: the window operations of StartDialogWindow, the
// extraction callbacks with the prompt dialogs, and the dialog procedure that
// hands the opening and the commands of controls 1, 2 and 102 to the logic.
#include "sfx/win32/start_dialog_win32.hpp"

#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <new>

#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "resources/resource_ids.h"
#include "sfx/html_viewer.hpp"
#include "sfx/prompts.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog.hpp"
#include "sfx/start_dialog_state.hpp"
#include "sfx/ui_services.hpp"
#include "sfx/win32/dialog_windows_win32.hpp"

namespace {

// The text area holds at least 4 MiB of text.
constexpr LPARAM kTextLimit = 4194304;
// Up to 10000 ms for the elevated process to reach input idle, then a fixed 500 ms pause before it
// is handed back.
constexpr DWORD kElevatedReadyWait = 10000;
constexpr DWORD kElevatedSettleWait = 500;

class Win32StartDialogWindow final : public StartDialogWindow {
 public:
  Win32StartDialogWindow(HWND dialog, HICON icon, HBITMAP bitmap)
      : dialog_(dialog), icon_(icon), bitmap_(bitmap) {}

  // The dialog's HWND as an untyped handle for the shared logic.
  void* Handle() override { return dialog_; }

  void ShowImages() override {
    if (icon_ != nullptr) {
      SendMessageA(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    }
    if (bitmap_ != nullptr) {
      SendDlgItemMessageA(dialog_, IDC_START_BITMAP, STM_SETIMAGE, IMAGE_BITMAP,
                          reinterpret_cast<LPARAM>(bitmap_));
    }
  }

  // Swaps the placeholder for a read-only rich edit control with the same place, ID and tab
  // position.
  void ReplaceTextArea() override {
    HWND placeholder = GetDlgItem(dialog_, IDC_START_TEXT);
    if (placeholder == nullptr) return;
    RECT area;
    GetWindowRect(placeholder, &area);
    // Mapping both corner points turns the screen rectangle into the dialog's client coordinates.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&area), 2);
    // The placeholder gives up its ID first, so that GetDlgItem(IDC_START_TEXT) finds the new
    // control and not the old one.
    SetWindowLongPtrA(placeholder, GWLP_ID, 0);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | ES_READONLY |
                        ES_MULTILINE | ES_AUTOVSCROLL;
    HWND text = nullptr;
    // The class of riched32.dll, else the one of riched20.dll.
    static const char* const kClassNames[] = {"RichEdit", "RichEdit20A"};
    for (const char* className : kClassNames) {
      text = CreateWindowExA(0, className, "", style, area.left, area.top, area.right - area.left,
                             area.bottom - area.top, dialog_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_START_TEXT)),
                             GetModuleHandleA(nullptr), nullptr);
      if (text != nullptr) break;
    }
    if (text == nullptr) {
      // When neither class can be created, the placeholder gets its ID back and stays the text
      // area.
      SetWindowLongPtrA(placeholder, GWLP_ID, IDC_START_TEXT);
      return;
    }
    // Placing the control right after the placeholder in z-order, which is also the tab order,
    // keeps its tab position once the placeholder is gone.
    SetWindowPos(text, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DestroyWindow(placeholder);
    // The rich edit control takes the dialog's font instead of its own.
    SendMessageA(text, WM_SETFONT, SendMessageA(dialog_, WM_GETFONT, 0, 0), FALSE);
    SendMessageA(text, EM_EXLIMITTEXT, 0, kTextLimit);
  }

  void ReadDestination(char* buffer, size_t size) override {
    if (size == 0) return;
    buffer[0] = 0;
    // Longer text is cut to size - 1 characters.
    GetDlgItemTextA(dialog_, IDC_START_DESTINATION, buffer, static_cast<int>(size));
  }
  void SetDestination(const char* path) override {
    SetDlgItemTextA(dialog_, IDC_START_DESTINATION, path);
  }
  void EnableAutoComplete() override {
    ::EnableAutoComplete(GetDlgItem(dialog_, IDC_START_DESTINATION));
  }
  void CurrentFolder(char* buffer, size_t size) override {
    if (size == 0) return;
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    if (length == 0 || length >= size) buffer[0] = 0;
  }

  void EnableControl(StartControl control, bool enable) override {
    // Any control other than Destination and Browse means the OK button.
    int id = control == StartControl::Destination ? IDC_START_DESTINATION
             : control == StartControl::Browse    ? IDC_START_BROWSE
                                                  : IDOK;
    EnableWindow(GetDlgItem(dialog_, id), enable ? TRUE : FALSE);
  }
  void SetOkText(const char* text) override { SetDlgItemTextA(dialog_, IDOK, text); }
  void ClearTextArea() override {
    HWND text = GetDlgItem(dialog_, IDC_START_TEXT);
    SendMessageA(text, EM_SETSEL, 0, -1);
    SendMessageA(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  }
  void FocusTextArea() override {
    HWND text = GetDlgItem(dialog_, IDC_START_TEXT);
    SetFocus(text);
    // The caret at the end and nothing selected (the dialog selects all of
    // an edit control that gets the focus back).
    SendMessageA(text, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
  }
  void ShowText(const char* text) override {
    StartDialogViewer.ShowText(GetDlgItem(dialog_, IDC_START_TEXT), text);
  }
  void SetProgress(int percent) override {
    // percent is passed unchecked; the progress bar's range decides how it is shown.
    SendDlgItemMessageA(dialog_, IDC_START_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  }

  void EndDialog(int result) override { ::EndDialog(dialog_, result); }
  // SendOk runs the OK handling before it returns, while PostOk queues it to run after the current
  // message.
  void SendOk() override { SendMessageA(dialog_, WM_COMMAND, IDOK, 0); }
  void PostOk() override { PostMessageA(dialog_, WM_COMMAND, IDOK, 0); }

  // No owner is passed, so the licence dialog runs unowned.
  bool RunLicenseDialog() override { return ::RunLicenseDialog(nullptr); }
  bool ChooseFolder(const char* title, char* out) override {
    return ::ChooseFolder(dialog_, title, out);
  }
  void SaveDestination(const char* path) override { ::SaveDestination(path); }

  bool MakeDestination(const char* path) override {
    // The last error is cleared so that a caller reading it after a failure sees only MakePath's
    // error.
    SetLastError(ERROR_SUCCESS);
    return MakePath(path, nullptr, false);
  }
  bool EnterFolder(const char* path) override { return SetCurrentDirectoryA(path) != 0; }
  bool CheckAccessFile(const char* name) override {
    FileHandle file;
    file.ReportErrors = false;
    // The file is dropped without being kept, which deletes it.
    return file.Create(name, nullptr);
  }
  // A major version of 0 stands for a non-NT system.
  bool IsNtFamily() override { return NtMajorVersion() != 0; }
  bool StartElevated(const char* parameters, ProcessHandle* process) override {
    SHELLEXECUTEINFOA start = {};
    start.cbSize = sizeof(start);
    start.fMask = SEE_MASK_NOCLOSEPROCESS;
    start.hwnd = dialog_;
    start.lpVerb = "runas";
    // Starts this module again with the runas verb, in the current folder, with the given
    // parameters.
    start.lpFile = Options.ModuleFileName;
    start.lpParameters = parameters;
    start.lpDirectory = ".";
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&start) || start.hProcess == nullptr) return false;
    // Gives the elevated copy time to come up before the caller goes on; the caller then owns the
    // process handle.
    WaitForInputIdle(start.hProcess, kElevatedReadyWait);
    Sleep(kElevatedSettleWait);
    *process = reinterpret_cast<ProcessHandle>(start.hProcess);
    return true;
  }

 private:
  HWND dialog_;
  HICON icon_;
  HBITMAP bitmap_;
};

// The module's callbacks: the start dialog's news plus the prompt dialogs.
class ModuleCallbacks final : public StartDialogCallbacks {
 public:
  explicit ModuleCallbacks(StartDialogWindow& window) : StartDialogCallbacks(window) {}
  char AskOverwrite(char* name, size_t nameSize, uint32_t newDosTime, int64_t newSize) override {
    return AskOverwriteDialog(name, nameSize, newDosTime, newSize);
  }
  bool AskPassword(int kind, const char* name, char* buffer, size_t size) override {
    return AskPasswordDialog(kind, name, buffer, size);
  }
  bool AskNextVolume(char* name, size_t nameSize) override {
    return AskNextVolumeDialog(name, nameSize);
  }
};

// The one start dialog of the process while it runs.
struct DialogParts {
  // Members are built in this order, each from the one before, so the order must stay as it is.
  Win32StartDialogWindow Window;
  ModuleCallbacks Callbacks;
  StartDialog Logic;
  DialogParts(HWND dialog, HICON icon, HBITMAP bitmap)
      : Window(dialog, icon, bitmap), Callbacks(Window), Logic(Window, Callbacks) {}
};

struct DialogImages {
  HICON Icon;
  HBITMAP Bitmap;
};

// Points into partsStorage while the dialog runs and is null otherwise. The parts are built there
// with placement new and destroyed by hand in RunStartDialogBox.
DialogParts* parts = nullptr;
alignas(DialogParts) unsigned char partsStorage[sizeof(DialogParts)];

INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TranslatorHook(dialog, message, "STARTDLG");
  switch (message) {
    case WM_INITDIALOG: {
      // images lives on RunStartDialogBox's stack for the whole modal run.
      const DialogImages* images = reinterpret_cast<const DialogImages*>(lParam);
      parts = new (partsStorage) DialogParts(dialog, images->Icon, images->Bitmap);
      parts->Logic.OnOpen();
      // After a run during the opening (silent mode 1 with errors) the text
      // area has the focus already; the default focus would select all of it.
      return Finished ? FALSE : TRUE;
    }
    case WM_COMMAND:
      // Commands that arrive before WM_INITDIALOG has built the parts are ignored.
      if (parts == nullptr) break;
      switch (LOWORD(wParam)) {
        case IDOK:
          parts->Logic.OnOk();
          return TRUE;
        case IDCANCEL:
          // The Esc key and the close box also arrive as IDCANCEL.
          parts->Logic.OnCancel();
          return TRUE;
        case IDC_START_BROWSE:
          parts->Logic.OnBrowse();
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  // FALSE leaves every other message to the dialog manager.
  return FALSE;
}

}  // namespace

void RunStartDialogBox(void* icon, void* bitmap) {
  DialogImages images = {static_cast<HICON>(icon), static_cast<HBITMAP>(bitmap)};
  DialogBoxParamA(GetModuleHandleA(nullptr), "STARTDLG", nullptr, StartDialogProc,
                  reinterpret_cast<LPARAM>(&images));
  // parts is null when the dialog never reached WM_INITDIALOG. Otherwise the placement-built parts
  // need an explicit destructor call, and nulling the pointer keeps a later run from using them.
  if (parts != nullptr) {
    parts->~DialogParts();
    parts = nullptr;
  }
}

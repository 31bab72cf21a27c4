// The prompt dialogs on Win32: "REPLACEFILEDLG", "RENAMEDLG", "GETPASSWORD1",
// "ASKNEXTVOL" and "LICENSEDLG" from the module's templates, each run modally
// and reduced to its answer, and the user's locale formats for their texts.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "resources/resource_ids.h"
#include "sfx/html_viewer.hpp"
#include "sfx/prompt_windows.hpp"
#include "sfx/prompts.hpp"
#include "sfx/ui_services.hpp"
#include "sfx/win32/dialog_windows_win32.hpp"
#include "sfx/win32/module_windows_win32.hpp"

namespace {

// The licence dialog's own viewer.
HtmlViewer LicenseViewer;

HINSTANCE Instance() {
  return GetModuleHandleA(nullptr);
}

HWND Owner(void* owner) {
  return static_cast<HWND>(owner);
}

// Runs a template modally and hands context to the procedure as the WM_INITDIALOG lParam. The
// result is the value the procedure passed to EndDialog, or 0 or -1 when DialogBoxParamA fails.
INT_PTR RunDialog(const char* resource, void* owner, DLGPROC procedure, void* context) {
  return DialogBoxParamA(Instance(), resource, Owner(owner), procedure,
                         reinterpret_cast<LPARAM>(context));
}

// Binds the context to the dialog at WM_INITDIALOG and reads it back for later messages. Messages
// that arrive before WM_INITDIALOG find DWLP_USER still zero and get null, and every procedure
// here returns FALSE for them.
template <typename Context>
Context* ContextOf(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return reinterpret_cast<Context*>(lParam);
  }
  return reinterpret_cast<Context*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Only the date and time-of-day fields are filled; day of week and milliseconds stay zero.
SYSTEMTIME ToSystemTime(const TimeStamp& time) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(time.Year);
  st.wMonth = static_cast<WORD>(time.Month);
  st.wDay = static_cast<WORD>(time.Day);
  st.wHour = static_cast<WORD>(time.Hour);
  st.wMinute = static_cast<WORD>(time.Minute);
  st.wSecond = static_cast<WORD>(time.Second);
  return st;
}

// Makes a buffer filled by a Win32 call readable as a string. On failure (written 0 or less) it
// becomes empty, and the last byte is always zeroed in case the call filled the buffer to its end.
// A zero size leaves the buffer untouched.
void Terminate(char* buffer, size_t size, int written) {
  if (size == 0) return;
  if (written <= 0) buffer[0] = 0;
  buffer[size - 1] = 0;
}

// "REPLACEFILEDLG"

struct ReplaceContext {
  const ReplaceTexts* Texts;
  // The shell's icon for the file name, set at WM_INITDIALOG and destroyed by AskReplace once the
  // dialog has ended.
  HICON Icon;
};

INT_PTR CALLBACK ReplaceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // TranslatorHook sees every message, before the context is looked up.
  TranslatorHook(dialog, message, "REPLACEFILEDLG");
  ReplaceContext* context = ContextOf<ReplaceContext>(dialog, message, lParam);
  if (context == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      const ReplaceTexts& texts = *context->Texts;
      SetDlgItemTextA(dialog, IDC_REPLACE_NAME, texts.Name);
      SHFILEINFOA info = {};
      if (SHGetFileInfoA(texts.Name, 0, &info, sizeof(info), SHGFI_ICON) != 0) {
        context->Icon = info.hIcon;
      }
      // The existing and the archived file both show this one icon.
      if (context->Icon != nullptr) {
        SendDlgItemMessageA(dialog, IDC_REPLACE_OLD_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(context->Icon), 0);
        SendDlgItemMessageA(dialog, IDC_REPLACE_NEW_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(context->Icon), 0);
      }
      SetDlgItemTextA(dialog, IDC_REPLACE_OLD_SIZE, texts.ExistingSize);
      SetDlgItemTextA(dialog, IDC_REPLACE_OLD_TIME, texts.ExistingTime);
      SetDlgItemTextA(dialog, IDC_REPLACE_NEW_SIZE, texts.ArchivedSize);
      SetDlgItemTextA(dialog, IDC_REPLACE_NEW_TIME, texts.ArchivedTime);
      return TRUE;
    }
    case WM_COMMAND: {
      ReplaceAnswer answer;
      switch (LOWORD(wParam)) {
        case IDC_REPLACE_YES:
          answer = ReplaceAnswer::Yes;
          break;
        case IDC_REPLACE_YES_ALL:
          answer = ReplaceAnswer::YesToAll;
          break;
        case IDC_REPLACE_NO:
          answer = ReplaceAnswer::No;
          break;
        case IDC_REPLACE_NO_ALL:
          answer = ReplaceAnswer::NoToAll;
          break;
        case IDC_REPLACE_RENAME:
          answer = ReplaceAnswer::Rename;
          break;
        case IDC_REPLACE_CANCEL:
        case IDCANCEL:
          answer = ReplaceAnswer::Cancel;
          break;
        default:
          // Other commands go back to the dialog manager without ending the dialog.
          return FALSE;
      }
      // The answer is shifted by one so that no answer ends the dialog with 0 or -1, the results
      // of a dialog that failed. AskReplace subtracts the one again.
      EndDialog(dialog, static_cast<INT_PTR>(answer) + 1);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// "RENAMEDLG", "GETPASSWORD1" and "ASKNEXTVOL": a name shown, a text typed.

struct TextContext {
  const char* Name;
  // The caller's buffer of TypedSize bytes. RunText empties it first, so a cancelled dialog leaves
  // an empty text.
  char* Typed;
  size_t TypedSize;
  // The next volume's Browse works on this copy of the name.
  char Browsed[kMaxPath];
};

INT_PTR CALLBACK RenameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TranslatorHook(dialog, message, "RENAMEDLG");
  TextContext* context = ContextOf<TextContext>(dialog, message, lParam);
  if (context == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDC_RENAME_OLD, context->Name);
      SetDlgItemTextA(dialog, IDC_RENAME_NEW, context->Name);
      // The new name is the field to type in.
      SetFocus(GetDlgItem(dialog, IDC_RENAME_NEW));
      // Selects the whole prefilled name so that typing replaces it.
      SendDlgItemMessageA(dialog, IDC_RENAME_NEW, EM_SETSEL, 0, -1);
      // FALSE keeps the focus set above; TRUE would let the dialog manager choose the focus.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        int written = static_cast<int>(GetDlgItemTextA(dialog, IDC_RENAME_NEW, context->Typed,
                                                       static_cast<int>(context->TypedSize)));
        // GetDlgItemTextA returns 0 both for an empty field and on failure, and in either case the
        // text ends empty.
        Terminate(context->Typed, context->TypedSize, written);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TranslatorHook(dialog, message, "GETPASSWORD1");
  TextContext* context = ContextOf<TextContext>(dialog, message, lParam);
  if (context == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDC_PASSWORD_NAME, context->Name);
      // The edit field accepts at most kMaxPasswordLength characters.
      SendDlgItemMessageA(dialog, IDC_PASSWORD_EDIT, EM_LIMITTEXT, kMaxPasswordLength, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        int written = static_cast<int>(GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, context->Typed,
                                                       static_cast<int>(context->TypedSize)));
        Terminate(context->Typed, context->TypedSize, written);
        // The control's own copy goes with the text.
        SetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, "");
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // The field is cleared on cancel as well.
        SetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, "");
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void BrowseNextVolume(HWND dialog, TextContext* context) {
  // Filter: the expected volume's own name (ChooseFile copies it before the
  // dialog writes the buffer), then all files.
  if (ChooseFile(dialog, LoadMessage(MsgNextVolume), context->Browsed, false,
                 NamePart(context->Browsed))) {
    // Only a chosen file replaces the field. OK reads the field, so Browse followed by OK returns
    // the chosen path. Browsed keeps the last choice, so a second Browse starts from it.
    SetDlgItemTextA(dialog, IDC_NEXTVOL_NAME, context->Browsed);
  }
}

INT_PTR CALLBACK NextVolumeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TranslatorHook(dialog, message, "ASKNEXTVOL");
  TextContext* context = ContextOf<TextContext>(dialog, message, lParam);
  if (context == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDC_NEXTVOL_NAME, context->Name);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          int written = static_cast<int>(GetDlgItemTextA(dialog, IDC_NEXTVOL_NAME, context->Typed,
                                                         static_cast<int>(context->TypedSize)));
          Terminate(context->Typed, context->TypedSize, written);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_NEXTVOL_BROWSE:
          BrowseNextVolume(dialog, context);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// "LICENSEDLG"

struct LicenseContext {
  // The scaled logo loaded at WM_INITDIALOG. AskLicense deletes it once the dialog has ended, and
  // it stays null if WM_INITDIALOG never ran.
  HBITMAP Bitmap;
};

INT_PTR CALLBACK LicenseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TranslatorHook(dialog, message, "LICENSEDLG");
  LicenseContext* context = ContextOf<LicenseContext>(dialog, message, lParam);
  if (context == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      context->Bitmap = static_cast<HBITMAP>(LoadLogoBitmap());
      if (context->Bitmap != nullptr) {
        SendDlgItemMessageA(dialog, IDC_LICENSE_BITMAP, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(context->Bitmap));
      }
      HICON icon = LoadIconA(Instance(), MAKEINTRESOURCEA(IDI_MODULE_ICON));
      if (icon != nullptr)
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      // With no licence text the dialog ends at once with 1, which AskLicense counts as accepted.
      char* text = LicenseDialogOpening(dialog);
      if (text == nullptr) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      LicenseViewer.ShowText(GetDlgItem(dialog, IDC_LICENSE_TEXT), text);
      FreeMemory(text);
      // Focus on Accept, not on a selected text.
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE keeps the focus on the Accept button.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Only OK gives 1; closing the window arrives as IDCANCEL and gives 0.
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // The viewer's window is a child of this dialog and goes with it, so the viewer is told to
      // forget it.
      LicenseViewer.DestroyHtmlWindow();
      return FALSE;
    default:
      return FALSE;
  }
}

class Win32PromptWindows final : public PromptWindows {
 public:
  bool IsWindowShown(void* window) override {
    // A null window counts as not shown.
    return window != nullptr && IsWindowVisible(Owner(window)) != 0;
  }

  char ThousandsSeparator() override {
    // Read once from the user's locale, then reused.
    if (separator_ == 0) {
      char text[8];
      // The comma stays when the locale call fails or returns an empty text.
      separator_ = ',';
      if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, text, sizeof(text)) > 0 &&
          text[0] != 0) {
        separator_ = text[0];
      }
    }
    return separator_;
  }

  void FormatDate(const TimeStamp& time, char* buffer, size_t size) override {
    SYSTEMTIME st = ToSystemTime(time);
    // GetDateFormatA returns 0 on failure, which Terminate turns into an empty string.
    Terminate(buffer, size,
              GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer,
                             static_cast<int>(size)));
  }

  void FormatTime(const TimeStamp& time, char* buffer, size_t size) override {
    SYSTEMTIME st = ToSystemTime(time);
    // Hours and minutes only, in the user's locale format.
    Terminate(buffer, size,
              GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buffer,
                             static_cast<int>(size)));
  }

  ReplaceAnswer AskReplace(void* owner, const ReplaceTexts& texts) override {
    ReplaceContext context = {&texts, nullptr};
    INT_PTR result = RunDialog("REPLACEFILEDLG", owner, ReplaceProc, &context);
    // The icons showed the shell's icon, which is ours to destroy once the
    // dialog is gone.
    if (context.Icon != nullptr) DestroyIcon(context.Icon);
    // A dialog that cannot be shown replaces nothing.
    if (result <= 0) return ReplaceAnswer::No;
    // For example, a result of 1 becomes the answer whose value is 0.
    return static_cast<ReplaceAnswer>(result - 1);
  }

  bool AskRename(void* owner, const char* name, char* typed, size_t typedSize) override {
    return RunText("RENAMEDLG", RenameProc, owner, name, typed, typedSize);
  }

  bool AskPassword(void* owner, const char* name, char* typed, size_t typedSize) override {
    return RunText("GETPASSWORD1", PasswordProc, owner, name, typed, typedSize);
  }

  bool AskNextVolume(void* owner, const char* name, char* typed, size_t typedSize) override {
    return RunText("ASKNEXTVOL", NextVolumeProc, owner, name, typed, typedSize);
  }

  bool AskLicense(void* owner) override {
    LicenseContext context = {nullptr};
    INT_PTR result = RunDialog("LICENSEDLG", owner, LicenseProc, &context);
    if (context.Bitmap != nullptr) DeleteObject(context.Bitmap);
    // A dialog that failed (0 or -1) or a refusal gives false.
    return result == 1;
  }

 private:
  static bool RunText(const char* resource, DLGPROC procedure, void* owner, const char* name,
                      char* typed, size_t typedSize) {
    // A zero size returns false before anything is written.
    if (typedSize == 0) return false;
    typed[0] = 0;
    TextContext context;
    context.Name = name;
    context.Typed = typed;
    context.TypedSize = typedSize;
    // Browsed starts as the shown name, so the next-volume Browse opens at it.
    CopyBounded(context.Browsed, name, sizeof(context.Browsed));
    // Only OK ends these dialogs with 1.
    return RunDialog(resource, owner, procedure, &context) == 1;
  }

  // Zero marks a separator not yet read from the locale.
  char separator_ = 0;
};

}  // namespace

PromptWindows& DefaultPromptWindows() {
  // Built on the first call and kept for the rest of the process.
  static Win32PromptWindows windows;
  return windows;
}

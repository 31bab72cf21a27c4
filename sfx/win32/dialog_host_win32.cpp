// The module's window operations on Win32.
#include "sfx/win32/dialog_host_win32.hpp"

#include <windows.h>
// After windows.h:
#include <richedit.h>

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "resources/resource_ids.h"
#include "sfx/html_viewer.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog_state.hpp"
#include "sfx/temp_folder.hpp"

namespace {

// The shared dialog handle, or nullptr when there is none; AppendLine and WaitForClose then do
// nothing, and message boxes get no owner.
HWND Dialog() {
  return static_cast<HWND>(MainDialog);
}

// Formats the current selection; on an empty selection at the end it sets the format of the text
// inserted next. CFM_BOLD is in the mask either way, so the normal case also clears bold, and
// CFE_AUTOCOLOR returns to the system's text colour.
void SetSelectionFormat(HWND text, bool isError) {
  CHARFORMATA format = {};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_BOLD | CFM_COLOR;
  if (isError) {
    format.dwEffects = CFE_BOLD;
    format.crTextColor = RGB(160, 0, 0);
  } else {
    format.dwEffects = CFE_AUTOCOLOR;
  }
  SendMessageA(text, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// Both the rich-edit control and the plain edit placeholder clamp a position
// past the end to the end.
void MoveToEnd(HWND text) {
  SendMessageA(text, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
}

}  // namespace

void DialogHost::AppendLine(const char* text, bool isError) {
  HWND dialog = Dialog();
  HWND area = dialog != nullptr ? GetDlgItem(dialog, IDC_START_TEXT) : nullptr;
  if (area == nullptr) return;
  // While InfoWindowInUse is false, each call empties the area first; this method does not set
  // that flag.
  if (!InfoWindowInUse) {
    // The log takes over the text area from the viewer's browser window.
    StartDialogViewer.DestroyHtmlWindow();
    ShowWindow(area, SW_SHOW);
    SetWindowTextA(area, "");
  }
  MoveToEnd(area);
  // The error format is set on the empty selection at the end so the inserted text takes it, then
  // reset so the line break and later lines come out plain.
  if (isError) {
    SetSelectionFormat(area, true);
    SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    MoveToEnd(area);
    SetSelectionFormat(area, false);
  } else {
    SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  }
  SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

// Handles at most one waiting message and returns at once on an empty queue; unlike WaitForClose
// it skips IsDialogMessageA.
void DialogHost::PumpOneMessage() {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

MessageBoxAnswer DialogHost::ShowMessageBox(const char* text, const char* caption,
                                            MessageBoxKind kind) {
  LastErrorKeeper keepLastError;
  UINT type = 0;
  switch (kind) {
    case MessageBoxKind::RetryCancel:
      type = MB_RETRYCANCEL | MB_ICONEXCLAMATION;
      break;
    case MessageBoxKind::Ok:
      type = MB_OK;
      break;
    case MessageBoxKind::YesNo:
      type = MB_YESNO | MB_ICONQUESTION;
      break;
    case MessageBoxKind::OkError:
      type = MB_OK | MB_ICONEXCLAMATION;
      break;
  }
  // Cancel, the close button and any unexpected result all become Cancel.
  switch (MessageBoxA(Dialog(), text, caption, type)) {
    case IDRETRY:
      return MessageBoxAnswer::Retry;
    case IDYES:
      return MessageBoxAnswer::Yes;
    case IDNO:
      return MessageBoxAnswer::No;
    case IDOK:
      return MessageBoxAnswer::Ok;
    default:
      return MessageBoxAnswer::Cancel;
  }
}

// The flags are set before the wait, which runs the dialog's messages; the temporary folder is
// deleted only once the wait has returned.
void DialogHost::FinalWait() {
  Finished = true;
  FatalStop = true;
  Extracting = false;
  WaitForClose();
  DeleteTempFolder();
}

void DialogHost::WaitForClose() {
  HWND dialog = Dialog();
  // No dialog, or one the user has closed already (Cancel during the run).
  if (dialog == nullptr || RunState == RunStateValue::Closed) return;
  // Whatever state the run left it in, the OK button becomes an enabled Close button.
  SetDlgItemTextA(dialog, IDOK, LoadMessage(MsgClose));
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  ShowWindow(dialog, SW_SHOW);
  // Nothing to read: close the dialog at once.
  if (Options.CommentText == nullptr && !InfoWindowInUse) {
    // Sends the command a click on the button would, so a dialog with nothing to show closes the
    // same way.
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
  MSG message;
  // Ends when RunState becomes Closed, on WM_QUIT (0) or on an error (-1).
  while (RunState != RunStateValue::Closed && GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void DialogHost::EndProcess(int code) {
  ExitProcess(static_cast<UINT>(code));
}

void DialogHost::SetEnvironment(const char* name, const char* value) {
  SetEnvironmentVariableA(name, value);
}

uint32_t DialogHost::TickCount() {
  return GetTickCount();
}

void DialogHost::WaitForProcess(ProcessHandle process) {
  HANDLE handle = reinterpret_cast<HANDLE>(process);
  // Waits in 10 ms slices; messages that arrive meanwhile are taken off the queue and dropped, so
  // input during the wait is lost.
  while (WaitForSingleObject(handle, 10) == WAIT_TIMEOUT) {
    // Keep the queue from filling up; the message is not dispatched.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
}

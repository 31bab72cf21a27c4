// DialogWindows with Win32 windows, and the translator hook of the dialog
// procedures.
#include "sfx/win32/dialog_windows_win32.hpp"

#include <windows.h>

#include "sfx/message_translator.hpp"

namespace {

HWND Window(void* window) {
  return static_cast<HWND>(window);
}

// Maps DialogWindows onto Win32 calls, so the translator handles windows only as opaque pointers.
class Win32DialogWindows final : public DialogWindows {
 public:
  WindowRect ScreenRect(void* window) override {
    // Zeroed so a failed call yields an all-zero rectangle; ScreenRect includes the frame in
    // screen coordinates, while ClientRect starts at 0, 0.
    RECT rect = {};
    GetWindowRect(Window(window), &rect);
    return Convert(rect);
  }
  WindowRect ClientRect(void* window) override {
    RECT rect = {};
    GetClientRect(Window(window), &rect);
    return Convert(rect);
  }
  void Resize(void* window, int width, int height) override {
    // SWP_NOMOVE makes the 0, 0 position ignored.
    SetWindowPos(Window(window), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Place(void* window, int x, int y, int width, int height) override {
    SetWindowPos(Window(window), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void GetText(void* window, char* buffer, int size) override {
    // With no room the buffer is left untouched.
    if (size <= 0) return;
    buffer[0] = 0;
    // GetWindowTextA returns 0 both for empty text and for failure; either way the result is an
    // empty string.
    if (GetWindowTextA(Window(window), buffer, size) <= 0) buffer[0] = 0;
  }
  void SetText(void* window, const char* text) override { SetWindowTextA(Window(window), text); }
  void* FirstChild(void* window) override { return GetWindow(Window(window), GW_CHILD); }
  void* NextChild(void* child) override { return GetWindow(Window(child), GW_HWNDNEXT); }
  int DialogFrameHeight() override { return GetSystemMetrics(SM_CYDLGFRAME); }
  void MirrorLayout(void* window) override {
    HWND hwnd = Window(window);
    // Adds right-to-left mirroring while keeping the other extended styles.
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  }

 private:
  static WindowRect Convert(const RECT& rect) {
    WindowRect out;
    out.Left = rect.left;
    out.Top = rect.top;
    out.Right = rect.right;
    out.Bottom = rect.bottom;
    return out;
  }
};

}  // namespace

void TranslatorHook(void* dialog, unsigned message, const char* name) {
  const MessageTranslator* translator = CurrentTranslator();
  if (translator == nullptr) return;
  // Only WM_SETFONT and WM_INITDIALOG reach the translator; every other message returns here.
  const DialogEvent event = message == WM_SETFONT      ? DialogEvent::FontSet
                            : message == WM_INITDIALOG ? DialogEvent::Initialised
                                                       : DialogEvent::Other;
  if (event == DialogEvent::Other) return;
  // Constructed on the first hooked message and shared by all dialogs afterwards.
  static Win32DialogWindows windows;
  translator->DialogHook(windows, dialog, event, name);
}

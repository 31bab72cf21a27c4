// The text viewer on Win32. For now every text is shown plainly in the control.
#include <windows.h>

#include "sfx/html_viewer.hpp"

HtmlViewer StartDialogViewer;

void HtmlViewer::ShowText(void* control, const char* text) {
  if (control != nullptr) SetWindowTextA(static_cast<HWND>(control), text);
}

void HtmlViewer::DestroyHtmlWindow() {
  if (window_ != nullptr) DestroyWindow(static_cast<HWND>(window_));
  window_ = nullptr;
}

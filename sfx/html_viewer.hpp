// Shows the start dialog's and the licence dialog's text: HTML through a
// hosted browser control, plain text in the dialog's own text control.
#pragma once

class HtmlViewer {
 public:
  // Shows text (ANSI code page; used only during the call) over the dialog
  // control `control` (a window handle).
  void ShowText(void* control, const char* text);
  // Destroys the browser host window, when there is one, and forgets it.
  void DestroyHtmlWindow();

 private:
  void* window_ = nullptr;
};

// The start dialog's viewer; the information window destroys its browser when
// it takes over the text area.
extern HtmlViewer StartDialogViewer;

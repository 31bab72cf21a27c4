// Shows the start dialog's and the licence dialog's text: HTML through a
// hosted browser control, plain text in the dialog's own text control when no
// browser can be used.
#pragma once

class HtmlSite;
struct IWebBrowser2;

class HtmlViewer {
 public:
  HtmlViewer() = default;
  // Balances the OLE initialisation of the first ShowText.
  ~HtmlViewer();
  HtmlViewer(const HtmlViewer&) = delete;
  HtmlViewer& operator=(const HtmlViewer&) = delete;

  // Shows text (ANSI code page; used only during the call) over the dialog
  // control `control` (a window handle). Waits up to 10 s for the browser's
  // document, pumping the dialog's messages; when the browser cannot show it,
  // the control gets the text stripped of HTML.
  void ShowText(void* control, const char* text);
  // Destroys the browser host window, when there is one, and forgets it.
  void DestroyHtmlWindow();

 private:
  // The window procedure and the browser code on the platform side.
  friend class HtmlViewerWindow;

  void* window_ = nullptr;           // browser host window
  HtmlSite* site_ = nullptr;         // the host's COM site
  IWebBrowser2* browser_ = nullptr;  // the browser control's IWebBrowser2
  const char* text_ = nullptr;       // the caller's text, during ShowText only
  bool oleInitialised_ = false;
  bool documentLoaded_ = false;
};

// The start dialog's viewer; the information window destroys its browser when
// it takes over the text area.
extern HtmlViewer StartDialogViewer;

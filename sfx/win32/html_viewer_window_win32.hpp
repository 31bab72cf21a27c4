// The viewer's Win32 side: the host window's procedure and the browser control
// living in it. A friend of HtmlViewer.
#pragma once
#include <windows.h>

#include "sfx/html_viewer.hpp"

class HtmlViewerWindow {
 public:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // At WM_CREATE: the site, the control, its activation, and the document
  // (html_browser_win32.cpp). Sets the viewer's document-loaded flag.
  static void CreateBrowser(HtmlViewer& viewer, HWND window);
  // At WM_SIZE: the control's place follows the window.
  static void ResizeBrowser(HtmlViewer& viewer, int width, int height);
  // At WM_DESTROY: the control closed and released, then the site.
  static void CloseBrowser(HtmlViewer& viewer);

 private:
  static bool LoadDocument(HtmlViewer& viewer, HWND window);
};

// The window class of the browser host.
extern const char kHtmlClassName[];

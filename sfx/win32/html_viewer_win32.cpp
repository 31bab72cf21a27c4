// The text viewer on Win32: a child window laid over the dialog's text control
// hosts the browser; when the browser delivers no document, the control shows
// the text stripped of HTML instead.
#include <windows.h>
// After windows.h:
#include <ole2.h>

#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "sfx/html_text.hpp"
#include "sfx/html_viewer.hpp"
#include "sfx/win32/html_viewer_window_win32.hpp"

HtmlViewer StartDialogViewer;

const char kHtmlClassName[] = "ZofHtmlClassName";

namespace {

void RegisterHostClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;  // 0x828
  windowClass.lpfnWndProc = HtmlViewerWindow::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kHtmlClassName;
  // Fails harmlessly once the class exists.
  RegisterClassA(&windowClass);
}

// The text for a plain control: plain text first taken as HTML, then every
// tag and entity removed.
void ShowPlainText(HWND control, const char* text) {
  size_t length = StringLength(text);
  size_t size = HtmlBufferSize(length);
  char* buffer = static_cast<char*>(AllocateOrStop(size));
  CopyBytes(buffer, text, length + 1);
  if (!LooksLikeHtml(buffer)) PlainToHtml(buffer, size);
  char* plain = HtmlToPlain(buffer);
  SetWindowTextA(control, plain);
  FreeMemory(plain);
  FreeMemory(buffer);
}

// The common controls, when their library is in the process already (the
// module loads it from the system folder before any dialog): nothing is loaded
// here by name.
void InitCommonControlsIfLoaded() {
  HMODULE library = GetModuleHandleA("comctl32.dll");
  if (library == nullptr) return;
  using InitCall = void(WINAPI*)();
  InitCall init = reinterpret_cast<InitCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "InitCommonControls")));
  if (init != nullptr) init();
}

}  // namespace

HtmlViewer::~HtmlViewer() {
  if (oleInitialised_) OleUninitialize();
}

void HtmlViewer::ShowText(void* controlHandle, const char* text) {
  HWND control = static_cast<HWND>(controlHandle);
  if (control == nullptr) return;
  if (text == nullptr) text = "";
  if (!oleInitialised_) {
    // A failed initialisation is not balanced at the end; the next call tries
    // again.
    oleInitialised_ = SUCCEEDED(OleInitialize(nullptr));
    InitCommonControlsIfLoaded();
  }
  documentLoaded_ = false;
  ShowWindow(control, SW_HIDE);

  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterHostClass(instance);

  text_ = text;
  HWND parent = GetParent(control);
  RECT area = {0, 0, 0, 0};
  GetWindowRect(control, &area);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&area), 2);

  DestroyHtmlWindow();
  // The browser and its document come up inside the window's creation.
  HWND window = CreateWindowExA(0, kHtmlClassName, "", WS_CHILD, area.left + 1, area.top,
                                area.right - area.left - 2, area.bottom - area.top, parent, nullptr,
                                instance, this);
  text_ = nullptr;
  if (window != nullptr && IsWindow(window)) {
    // Also when the browser was not created (older systems): the window is
    // ours to destroy in the fallback.
    window_ = window;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  if (documentLoaded_) return;

  DestroyHtmlWindow();
  ShowWindow(control, SW_SHOW);
  ShowPlainText(control, text);
}

void HtmlViewer::DestroyHtmlWindow() {
  HWND window = static_cast<HWND>(window_);
  window_ = nullptr;
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

LRESULT CALLBACK HtmlViewerWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  HtmlViewer* viewer = reinterpret_cast<HtmlViewer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      const CREATESTRUCTA* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
      break;
    }
    case WM_CREATE:
      if (viewer != nullptr) CreateBrowser(*viewer, window);
      break;
    case WM_SIZE:
      if (viewer != nullptr) ResizeBrowser(*viewer, LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_DESTROY:
      if (viewer != nullptr) {
        CloseBrowser(*viewer);
        // Also when the dialog takes the window down with it.
        if (viewer->window_ == window) viewer->window_ = nullptr;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The browser control inside the viewer's host window: created through COM
// from its program identifier, activated in place, given the text as an HTML
// document loaded from memory, and torn down with the window.
#include <windows.h>
// After windows.h:
#include <exdisp.h>
#include <ocidl.h>
#include <ole2.h>

#include "platform/file_handle.hpp"
#include "platform/strings.hpp"
#include "sfx/html_text.hpp"
#include "sfx/win32/html_site_win32.hpp"
#include "sfx/win32/html_viewer_window_win32.hpp"

namespace {

// How long the browser may take to offer its document.
const DWORD kDocumentWaitMs = 10000;

template <typename Interface>
Interface* Query(IUnknown* object, REFIID id) {
  void* result = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(id, &result))) return nullptr;
  return static_cast<Interface*>(result);
}

// Every system but early releases of the 9x family reads a UTF-8 document.
bool IsModernSystem() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return true;
#pragma GCC diagnostic pop
  return !(info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && (info.dwBuildNumber & 0xFFFF) < 1998);
}

void Navigate(IWebBrowser2* browser, const wchar_t* url) {
  BSTR address = SysAllocString(url);
  if (address == nullptr) return;
  VARIANT absent;
  VariantInit(&absent);
  browser->Navigate(address, &absent, &absent, &absent, &absent);
  SysFreeString(address);
}

// Asks for the document until there is one or the time is up, handling the
// dialog's messages meanwhile. Gives up early when the host window goes away
// with its dialog.
IDispatch* WaitForDocument(IWebBrowser2* browser, HWND window) {
  DWORD start = GetTickCount();
  for (;;) {
    IDispatch* document = nullptr;
    if (SUCCEEDED(browser->get_Document(&document)) && document != nullptr) return document;
    if (GetTickCount() - start >= kDocumentWaitMs || !IsWindow(window)) return nullptr;
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    } else {
      // Nothing to handle: sleep until a message comes, at most a moment.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
}

}  // namespace

void HtmlViewerWindow::CreateBrowser(HtmlViewer& viewer, HWND window) {
  // NT systems before version 5 always show the plain text.
  uint32_t nt = NtMajorVersion();
  if (nt >= 1 && nt <= 4) return;

  viewer.window_ = window;
  HtmlSite* site = HtmlSite::Create(window);
  if (site == nullptr) return;
  viewer.site_ = site;
  // Held while the document loads: the wait handles messages, and one of them
  // may close the dialog and with it this window.
  site->AddRef();

  CLSID classId;
  IUnknown* control = nullptr;
  if (SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(L"Shell.Explorer"), &classId)) &&
      SUCCEEDED(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                 IID_IUnknown, reinterpret_cast<void**>(&control)))) {
    site->SetControl(control);
  }
  if (control != nullptr) {
    if (IOleObject* object = Query<IOleObject>(control, IID_IOleObject)) {
      object->SetClientSite(site->ClientSite());
      object->Release();
    }
    if (IPersistStreamInit* persist = Query<IPersistStreamInit>(control, IID_IPersistStreamInit)) {
      persist->InitNew();
      persist->Release();
    }
    if (IOleObject* object = Query<IOleObject>(control, IID_IOleObject)) {
      const LONG verbs[] = {OLEIVERB_INPLACEACTIVATE, OLEIVERB_SHOW, OLEIVERB_UIACTIVATE};
      for (LONG verb : verbs)
        object->DoVerb(verb, nullptr, site->ClientSite(), 0, window, site->Position());
      object->Release();
    }
    IWebBrowser2* browser = Query<IWebBrowser2>(control, IID_IWebBrowser2);
    viewer.browser_ = browser;
    if (browser != nullptr) browser->put_Offline(1);
  }
  viewer.documentLoaded_ = LoadDocument(viewer, window);
  site->Release();
}

bool HtmlViewerWindow::LoadDocument(HtmlViewer& viewer, HWND window) {
  IWebBrowser2* browser = viewer.browser_;
  if (browser == nullptr || viewer.text_ == nullptr) return false;
  browser->AddRef();
  Navigate(browser, L"about:blank");

  bool loaded = false;
  size_t size = HtmlBufferSize(StringLength(viewer.text_));
  // Movable, as a stream over global memory requires.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  char* document = block != nullptr ? static_cast<char*>(GlobalLock(block)) : nullptr;
  IStream* stream = nullptr;
  if (document != nullptr) {
    ComposeHtmlDocument(viewer.text_, IsModernSystem(), document, size);
    GlobalUnlock(block);
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) stream = nullptr;
  }
  if (stream == nullptr && block != nullptr) GlobalFree(block);

  if (stream != nullptr) {
    if (IDispatch* page = WaitForDocument(browser, window)) {
      if (IPersistStreamInit* persist = Query<IPersistStreamInit>(page, IID_IPersistStreamInit)) {
        loaded = SUCCEEDED(persist->InitNew()) && SUCCEEDED(persist->Load(stream));
        persist->Release();
      }
      page->Release();
    }
    stream->Release();
  }
  browser->Release();
  // A window closed during the wait shows nothing any more.
  return loaded && IsWindow(window);
}

void HtmlViewerWindow::ResizeBrowser(HtmlViewer& viewer, int width, int height) {
  HtmlSite* site = viewer.site_;
  if (site == nullptr) return;
  *site->Position() = RECT{0, 0, width, height};
  if (IOleInPlaceObject* place = Query<IOleInPlaceObject>(site->Control(), IID_IOleInPlaceObject)) {
    place->SetObjectRects(site->Position(), site->Position());
    place->Release();
  }
}

void HtmlViewerWindow::CloseBrowser(HtmlViewer& viewer) {
  if (viewer.browser_ != nullptr) {
    viewer.browser_->Release();
    viewer.browser_ = nullptr;
  }
  HtmlSite* site = viewer.site_;
  if (site == nullptr) return;
  viewer.site_ = nullptr;
  IUnknown* control = site->Control();
  if (IOleObject* object = Query<IOleObject>(control, IID_IOleObject)) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
  }
  if (IOleInPlaceObject* place = Query<IOleInPlaceObject>(control, IID_IOleInPlaceObject)) {
    place->UIDeactivate();
    place->InPlaceDeactivate();
    place->Release();
  }
  site->ReleaseControl();
  site->Release();
}

// The text viewer under Wine: the browser site's answers, the plain-text
// fallback in the dialog's control, and the wait for a document that never
// comes (Wine's browser control has no HTML engine). Run with ieframe disabled
// for the fast fallback, and once without for the wait (*BrowserWait*), which
// the test cuts short by closing its dialog. (The module's Wine tests wait the
// full 10 s once.)
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <ole2.h>

#include <string>
#include <vector>

#include "sfx/html_text.hpp"
#include "sfx/html_viewer.hpp"
#include "sfx/win32/html_site_win32.hpp"

namespace {

// Looks at the viewer, then closes the window.
const UINT kProbeAndCloseMessage = WM_APP + 1;

// What the parent window saw of the viewer while a document was awaited.
struct Probe {
  HWND control = nullptr;
  bool handled = false;
  bool hostExists = false;
  bool controlHidden = false;
  RECT host = {0, 0, 0, 0};
};
// Global because the window procedure has no other way to reach the test; SetUp resets it for each
// test.
Probe probe;

// The viewer's host window is found as a child of the parent by its class name; when there is
// none, no browser host was created.
HWND HostWindow(HWND parent) {
  return FindWindowExA(parent, nullptr, "ZofHtmlClassName", nullptr);
}

// Runs while ShowText is still waiting for a document. It records what the viewer looks like at
// that moment, then destroys the parent, which is what cuts the wait short.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbeAndCloseMessage) {
    probe.handled = true;
    HWND host = HostWindow(window);
    probe.hostExists = host != nullptr;
    probe.controlHidden = !IsWindowVisible(probe.control);
    if (host != nullptr) {
      GetWindowRect(host, &probe.host);
      // GetWindowRect gives screen coordinates. Mapping both corners into the parent's client area
      // makes them comparable with the control's position at (20, 10).
      MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&probe.host), 2);
    }
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window standing in for a dialog, with a multi-line edit control
// as its text area at (20, 10), 300 x 200.
class ViewerWindow : public ::testing::Test {
 protected:
  // In later tests RegisterClassA fails because the class already exists. CreateWindowExA still
  // finds the first registration.
  void SetUp() override {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ParentProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ZofViewerTestParent";
    RegisterClassA(&windowClass);
    parent_ = CreateWindowExA(0, "ZofViewerTestParent", "viewer test", WS_OVERLAPPEDWINDOW, 0, 0,
                              400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    control_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 20, 10, 300,
                               200, parent_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(control_, nullptr);
    ShowWindow(parent_, SW_SHOW);
    // Cleared here so that no test sees what an earlier test's window procedure recorded.
    probe = Probe();
    probe.control = control_;
  }
  void TearDown() override {
    // The browser-wait test destroys the parent itself, hence the IsWindow check.
    if (IsWindow(parent_)) DestroyWindow(parent_);
  }
  std::string ControlText() const {
    // Text beyond 1023 characters would be cut off; every expected text here is far shorter.
    char text[1024] = "";
    GetWindowTextA(control_, text, sizeof(text));
    return text;
  }

  HWND parent_ = nullptr;
  HWND control_ = nullptr;
};

TEST_F(ViewerWindow, FallbackShowsPlainTextInTheControl) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      // HTML: tags dropped, only paragraph ends and <br> break lines.
      {"<ul><li>One</li>\r\n<li>Two&nbsp;2</li></ul><p>Three</p>Four<br>Five",
       "One Two2Three\r\n\r\nFour\r\nFive"},
      // Plain text: taken through HTML first, so an empty line stays a line
      // break and runs of spaces fold.
      {"a  b\r\n\r\nc\r\nd", "a b\r\nc d"},
      {"", ""},
  };
  // One viewer shows each case in turn. In fallback mode the control stays visible and no host
  // window may appear.
  HtmlViewer viewer;
  for (const Case& c : cases) {
    viewer.ShowText(control_, c.text);
    EXPECT_EQ(ControlText(), c.shown) << c.text;
    EXPECT_TRUE(IsWindowVisible(control_));
    EXPECT_EQ(HostWindow(parent_), nullptr);
  }
  // The second call has nothing left to destroy and must not fail.
  viewer.DestroyHtmlWindow();
  viewer.DestroyHtmlWindow();
}

TEST_F(ViewerWindow, BrowserWaitHandlesTheDialogsMessages) {
  HtmlViewer viewer;
  // Posted before ShowText, so only the message loop that ShowText runs while waiting can dispatch
  // it.
  PostMessageA(parent_, kProbeAndCloseMessage, 0, 0);
  DWORD start = GetTickCount();
  viewer.ShowText(control_, "<p>Welcome</p>");
  // The message was handled during the wait, with the host window laid over
  // the hidden control, one pixel in from each side; closing the dialog ended
  // the wait at once.
  EXPECT_TRUE(probe.handled);
  EXPECT_TRUE(probe.hostExists);
  EXPECT_TRUE(probe.controlHidden);
  // The control spans 20 to 320 across and 10 to 210 down. The host spans 21 to 319 across and
  // keeps 10 to 210 down.
  EXPECT_EQ(probe.host.left, 21);
  EXPECT_EQ(probe.host.top, 10);
  EXPECT_EQ(probe.host.right, 319);
  EXPECT_EQ(probe.host.bottom, 210);
  // Well below the full 10 s wait, so closing the window is what ended it.
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_FALSE(IsWindow(parent_));
  viewer.DestroyHtmlWindow();
}

// A borderless 120 x 80 popup serves as the window the site reports. The site is created with one
// reference, which TearDown releases.
class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    site_ = HtmlSite::Create(window_);
    ASSERT_NE(site_, nullptr);
  }
  void TearDown() override {
    if (site_ != nullptr) {
      // The fixture holds the only reference, so zero here means that each test balanced its
      // AddRef and Release calls.
      EXPECT_EQ(site_->Release(), 0u);
    }
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  HWND window_ = nullptr;
  HtmlSite* site_ = nullptr;
};

TEST_F(Site, QueryInterfaceGivesEachTableItsInterface) {
  IUnknown* unknown = site_->ClientSite();
  struct Case {
    const IID* id;
    void* expected;
  };
  const Case cases[] = {
      {&IID_IUnknown, static_cast<IOleClientSite*>(site_)},
      {&IID_IOleClientSite, static_cast<IOleClientSite*>(site_)},
      {&IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(site_)},
      {&IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(site_)},
      {&IID_IDispatch, static_cast<IDispatch*>(site_)},
  };
  // Each successful QueryInterface adds a reference, which is dropped again through the returned
  // pointer.
  for (const Case& c : cases) {
    void* object = nullptr;
    ASSERT_EQ(unknown->QueryInterface(*c.id, &object), S_OK);
    EXPECT_EQ(object, c.expected);
    // Through any of the tables: one count.
    static_cast<IUnknown*>(object)->Release();
  }
  // The in-place site and dispatch bases sit at different addresses, so the expected pointers
  // above really differ between tables.
  EXPECT_NE(static_cast<void*>(static_cast<IOleInPlaceSite*>(site_)),
            static_cast<void*>(static_cast<IDispatch*>(site_)));
  // The site answers none of these interfaces, and it must set the output to null; the output
  // starts non-null so that this is visible.
  const IID* others[] = {&IID_IOleWindow, &IID_IOleInPlaceUIWindow, &IID_IOleObject};
  for (const IID* id : others) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(unknown->QueryInterface(*id, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // The count starts at 1 from Create, so AddRef gives 2. A Release through the dispatch table
  // gives 1, which shows that all tables share one count.
  EXPECT_EQ(unknown->AddRef(), 2u);
  EXPECT_EQ(static_cast<IDispatch*>(site_)->Release(), 1u);
}

TEST_F(Site, MethodResults) {
  IOleClientSite* client = site_;
  IOleInPlaceSite* place = site_;
  IOleInPlaceFrame* frame = site_;
  IDispatch* dispatch = site_;
  RECT rect = {0, 0, 0, 0};
  SIZE extent = {0, 0};
  IMoniker* moniker = nullptr;
  // Starts non-null so that the check after the table shows GetContainer clearing it.
  IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
  MSG message = {};
  struct Case {
    const char* name;
    HRESULT result;
    HRESULT expected;
  };
  // Every call runs while the array is initialised; the loop below only compares the stored
  // results.
  const Case cases[] = {
      {"SaveObject", client->SaveObject(), E_NOTIMPL},
      {"GetMoniker", client->GetMoniker(0, 0, &moniker), E_NOTIMPL},
      {"RequestNewObjectLayout", client->RequestNewObjectLayout(), E_NOTIMPL},
      {"GetContainer", client->GetContainer(&container), E_NOINTERFACE},
      {"ShowObject", client->ShowObject(), S_OK},
      {"OnShowWindow", client->OnShowWindow(TRUE), S_OK},
      {"ContextSensitiveHelp", place->ContextSensitiveHelp(TRUE), E_NOTIMPL},
      {"Scroll", place->Scroll(extent), E_NOTIMPL},
      {"OnUIDeactivate", place->OnUIDeactivate(FALSE), E_NOTIMPL},
      {"DiscardUndoState", place->DiscardUndoState(), E_NOTIMPL},
      {"DeactivateAndUndo", place->DeactivateAndUndo(), E_NOTIMPL},
      {"CanInPlaceActivate", place->CanInPlaceActivate(), S_OK},
      {"OnInPlaceActivate", place->OnInPlaceActivate(), S_OK},
      {"OnUIActivate", place->OnUIActivate(), S_OK},
      {"OnInPlaceDeactivate", place->OnInPlaceDeactivate(), S_OK},
      {"OnPosRectChange", place->OnPosRectChange(&rect), S_OK},
      {"GetBorder", frame->GetBorder(&rect), E_NOTIMPL},
      {"RequestBorderSpace", frame->RequestBorderSpace(nullptr), E_NOTIMPL},
      {"SetBorderSpace", frame->SetBorderSpace(nullptr), E_NOTIMPL},
      {"SetActiveObject", frame->SetActiveObject(nullptr, nullptr), E_NOTIMPL},
      {"InsertMenus", frame->InsertMenus(nullptr, nullptr), E_NOTIMPL},
      {"SetMenu", frame->SetMenu(nullptr, nullptr, nullptr), E_NOTIMPL},
      {"RemoveMenus", frame->RemoveMenus(nullptr), E_NOTIMPL},
      {"EnableModeless", frame->EnableModeless(TRUE), E_NOTIMPL},
      {"SetStatusText", frame->SetStatusText(L"status"), S_OK},
      {"TranslateAccelerator", frame->TranslateAccelerator(&message, 0), S_OK},
      {"GetTypeInfoCount", dispatch->GetTypeInfoCount(nullptr), E_NOTIMPL},
      {"GetTypeInfo", dispatch->GetTypeInfo(0, 0, nullptr), E_NOTIMPL},
      {"Invoke", dispatch->Invoke(1, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr),
       DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  EXPECT_EQ(container, nullptr);

  LPOLESTR names[] = {const_cast<LPOLESTR>(L"dlcontrol")};
  // Starts at 7 so that the check shows the unknown name being answered with DISPID_UNKNOWN
  // written out.
  DISPID id = 7;
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(Site, WindowWhileItExists) {
  IOleInPlaceSite* place = site_;
  IOleInPlaceFrame* frame = site_;
  HWND window = nullptr;
  // GetWindow answers through both the in-place site and the frame with the window given to
  // Create.
  EXPECT_EQ(place->GetWindow(&window), S_OK);
  EXPECT_EQ(window, window_);
  window = nullptr;
  EXPECT_EQ(frame->GetWindow(&window), S_OK);
  EXPECT_EQ(window, window_);

  IOleInPlaceFrame* contextFrame = nullptr;
  // Starts non-null so that the check shows GetWindowContext clearing the document window.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position = {1, 1, 1, 1};
  RECT clip = {1, 1, 1, 1};
  OLEINPLACEFRAMEINFO info = {};
  ASSERT_EQ(place->GetWindowContext(&contextFrame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(contextFrame, static_cast<IOleInPlaceFrame*>(site_));
  // The frame is handed out with an added reference; releasing it leaves the fixture's single
  // reference.
  EXPECT_EQ(contextFrame->Release(), 1u);
  EXPECT_EQ(document, nullptr);
  RECT client;
  GetClientRect(window_, &client);
  // The popup has no frame, so its client area is the full 120 pixels wide.
  EXPECT_EQ(client.right, 120);
  // The position and the clip rectangle both cover the whole client area.
  for (const RECT* r : {&position, &clip}) {
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->right, client.right);
    EXPECT_EQ(r->bottom, client.bottom);
  }
  EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
  EXPECT_FALSE(info.fMDIApp);
  EXPECT_EQ(info.hwndFrame, window_);
  EXPECT_EQ(info.haccel, nullptr);
  EXPECT_EQ(info.cAccelEntries, 0u);

  // Gone: S_FALSE and the output untouched.
  DestroyWindow(window_);
  // Starts at 5 so that the check shows the output left alone once the window is gone.
  window = reinterpret_cast<HWND>(5);
  EXPECT_EQ(place->GetWindow(&window), S_FALSE);
  EXPECT_EQ(frame->GetWindow(&window), S_FALSE);
  EXPECT_EQ(window, reinterpret_cast<HWND>(5));
}

TEST(Document, AnsiCodePageBecomesUtf8) {
  // The bench runs with code page 1252: 0xE9 is e acute, 0x80 the euro sign.
  if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
  const char text[] = "caf\xE9 \x80";
  // Sized from the text's length without its terminator. ComposeHtmlDocument returns how many
  // bytes it wrote, which bounds the string.
  std::vector<char> block(HtmlBufferSize(sizeof(text) - 1), 0);
  std::string document(block.data(), ComposeHtmlDocument(text, true, block.data(), block.size()));
  // The document begins with the UTF-8 byte order mark. 0xE9 must come out as C3 A9 and 0x80 as E2
  // 82 AC.
  EXPECT_EQ(document.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(document.find("charset=utf-8\"></head>caf\xC3\xA9 \xE2\x82\xAC</html>"),
            std::string::npos)
      << document;
}

}  // namespace

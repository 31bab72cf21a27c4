// The browser control's site. The control asks it for its window, its frame
// and its place; everything else a container could offer is declined.
#include "sfx/win32/html_site_win32.hpp"

#include <new>

#include "platform/heap.hpp"

// Placement new into the module's heap, so the object must end through Release, which destroys it
// and calls FreeMemory, never through delete.
HtmlSite* HtmlSite::Create(HWND window) {
  void* memory = AllocateMemory(sizeof(HtmlSite));
  return memory != nullptr ? new (memory) HtmlSite(window) : nullptr;
}

void HtmlSite::ReleaseControl() {
  if (control_ == nullptr) return;
  // The member is cleared before the release, so a call back into the site during the control's
  // Release finds no control and cannot release it twice.
  IUnknown* control = control_;
  control_ = nullptr;
  control->Release();
}

HRESULT HtmlSite::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  // Every IUnknown query yields the IOleClientSite pointer, so identity comparisons see one
  // object; IOleWindow and IOleInPlaceUIWindow are not listed and get E_NOINTERFACE.
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IOleClientSite)) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(id, IID_IOleInPlaceSite)) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(id, IID_IOleInPlaceFrame)) {
    *object = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(id, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The reference handed to the caller.
  AddRef();
  return S_OK;
}

ULONG HtmlSite::AddRef() {
  return static_cast<ULONG>(++references_);
}

ULONG HtmlSite::Release() {
  // At zero the control is released before the destructor runs and the memory is freed, so nothing
  // may touch the site afterwards; the result comes from the local for that reason.
  LONG left = --references_;
  if (left == 0) {
    ReleaseControl();
    this->~HtmlSite();
    FreeMemory(this);
  }
  return static_cast<ULONG>(left);
}

// IOleClientSite

HRESULT HtmlSite::SaveObject() {
  return E_NOTIMPL;
}

HRESULT HtmlSite::GetMoniker(DWORD, DWORD, IMoniker**) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::GetContainer(IOleContainer** container) {
  // The out parameter is cleared, as a failing COM call must do.
  if (container != nullptr) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT HtmlSite::ShowObject() {
  return S_OK;
}

HRESULT HtmlSite::OnShowWindow(BOOL) {
  return S_OK;
}

HRESULT HtmlSite::RequestNewObjectLayout() {
  return E_NOTIMPL;
}

// IOleWindow

HRESULT HtmlSite::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  // Once the window is destroyed, the result is S_FALSE and *window stays unset.
  if (!IsWindow(window_)) return S_FALSE;
  *window = window_;
  return S_OK;
}

HRESULT HtmlSite::ContextSensitiveHelp(BOOL) {
  return E_NOTIMPL;
}

// IOleInPlaceSite

HRESULT HtmlSite::CanInPlaceActivate() {
  return S_OK;
}

HRESULT HtmlSite::OnInPlaceActivate() {
  return S_OK;
}

HRESULT HtmlSite::OnUIActivate() {
  return S_OK;
}

HRESULT HtmlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                   RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) {
  if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
      frameInfo == nullptr) {
    return E_POINTER;
  }
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame pointer carries its own reference, which the control releases.
  AddRef();
  *document = nullptr;
  // Both rectangles are the whole client area; position_ is not consulted here. A failed
  // GetClientRect leaves 0, 0, 0, 0.
  RECT client = {0, 0, 0, 0};
  GetClientRect(window_, &client);
  *position = client;
  *clip = client;
  // 20 bytes on 32-bit Windows; the record is larger on 64-bit.
  frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
  // No MDI frame and no accelerator table.
  frameInfo->fMDIApp = FALSE;
  frameInfo->hwndFrame = window_;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}

HRESULT HtmlSite::Scroll(SIZE) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::OnUIDeactivate(BOOL) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::OnInPlaceDeactivate() {
  return S_OK;
}

HRESULT HtmlSite::DiscardUndoState() {
  return E_NOTIMPL;
}

HRESULT HtmlSite::DeactivateAndUndo() {
  return E_NOTIMPL;
}

HRESULT HtmlSite::OnPosRectChange(const RECT*) {
  return S_OK;
}

// IOleInPlaceUIWindow and IOleInPlaceFrame

HRESULT HtmlSite::GetBorder(RECT*) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::RequestBorderSpace(const BORDERWIDTHS*) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::SetBorderSpace(const BORDERWIDTHS*) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::SetMenu(HMENU, HOLEMENU, HWND) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::RemoveMenus(HMENU) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::SetStatusText(LPCOLESTR) {
  // Status text is dropped but reported as shown.
  return S_OK;
}

HRESULT HtmlSite::EnableModeless(BOOL) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::TranslateAccelerator(MSG*, WORD) {
  // S_OK tells the control that the frame used the keystroke.
  return S_OK;
}

// IDispatch: no ambient property is answered, so the control uses its
// defaults.

HRESULT HtmlSite::GetTypeInfoCount(UINT*) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

HRESULT HtmlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  // Only the first entry is set, whatever the count.
  if (ids != nullptr && count > 0) ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT HtmlSite::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

// What translating a dialog needs from the windowing system: rectangles,
// texts, the walk over a dialog's child windows, moving and sizing them, and
// the right-to-left layout. The module implements it with Win32
// (sfx/win32/dialog_windows_win32), native tests with a scripted substitute.
#pragma once

// A rectangle in pixels; Right and Bottom lie just outside it.
struct WindowRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class DialogWindows {
 public:
  virtual ~DialogWindows() = default;
  // The window's rectangle on the screen, frame and caption included.
  virtual WindowRect ScreenRect(void* window) = 0;
  // The client rectangle (Left and Top are 0).
  virtual WindowRect ClientRect(void* window) = 0;
  // New size, same position and z-order.
  virtual void Resize(void* window, int width, int height) = 0;
  // New position in the parent's client area and new size, same z-order.
  virtual void Place(void* window, int x, int y, int width, int height) = 0;
  // The window's text, cut to size - 1 characters ("" when it has none).
  virtual void GetText(void* window, char* buffer, int size) = 0;
  virtual void SetText(void* window, const char* text) = 0;
  // The first child window, and the next one after a child (nullptr at the end).
  virtual void* FirstChild(void* window) = 0;
  virtual void* NextChild(void* child) = 0;
  // The height of the system's dialog frame.
  virtual int DialogFrameHeight() = 0;
  // Lays the window out from right to left (its children yet to be made too).
  virtual void MirrorLayout(void* window) = 0;
};

// The dialog helper of the Wine bench: a small Windows program run in the same
// prefix as the program under test, so that it reaches that program's windows.
//
//   zof_wine_ui wait CAPTION [SECONDS]      exit 0 once a visible window has the caption
//   zof_wine_ui gone CAPTION [SECONDS]      exit 0 once no window has it
//   zof_wine_ui click CAPTION ID            press the button with that control id
//   zof_wine_ui command CAPTION ID          send WM_COMMAND with the id to the window
//   zof_wine_ui settext CAPTION ID TEXT     set a control's text (and notify EN_CHANGE)
//   zof_wine_ui gettext CAPTION ID          print a control's text (ID 0: the window's)
//   zof_wine_ui close CAPTION               send WM_CLOSE
//   zof_wine_ui texts CAPTION               print the text of every child window that has
//                                           one, one per line (a message box's text)
//   zof_wine_ui progress CAPTION ID         print a progress bar's position
//   zof_wine_ui enabled CAPTION ID          print 1 when the control is enabled, else 0
//   zof_wine_ui rect CAPTION ID             print the window rectangle on the screen
//                                           (left top right bottom; ID 0: the window's)
//   zof_wine_ui client CAPTION              print the client area's rectangle on the screen
//   zof_wine_ui exstyle CAPTION ID          print the extended window style (hexadecimal)
//   zof_wine_ui key CAPTION KEY             post a key press (Escape, Return, Tab or a
//                                           virtual-key number) to the window
// Exit code 0 on success, 1 when the window or the control is missing, 2 on
// wrong arguments.
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND FindVisible(const char* caption, int seconds) {
  DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  for (;;) {
    HWND window = FindWindowA(nullptr, caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
    if (static_cast<int>(GetTickCount() - end) >= 0) return nullptr;
    Sleep(50);
  }
}

HWND Control(HWND window, int id) {
  return id == 0 ? window : GetDlgItem(window, id);
}

BOOL CALLBACK PrintChildText(HWND child, LPARAM) {
  char text[4096] = {};
  SendMessageA(child, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  if (text[0] != 0) std::printf("%s\n", text);
  return TRUE;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: zof_wine_ui "
      "wait|gone|click|command|settext|gettext|close|key|texts|progress|enabled|rect|client|"
      "exstyle ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* command = argv[1];
  const char* caption = argv[2];
  if (std::strcmp(command, "gone") == 0) {
    int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
    DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    while (FindWindowA(nullptr, caption) != nullptr) {
      if (static_cast<int>(GetTickCount() - end) >= 0) return 1;
      Sleep(50);
    }
    return 0;
  }
  int seconds = std::strcmp(command, "wait") == 0 && argc > 3 ? std::atoi(argv[3]) : 20;
  HWND window = FindVisible(caption, seconds);
  if (window == nullptr) {
    std::fprintf(stderr, "zof_wine_ui: no visible window \"%s\"\n", caption);
    return 1;
  }
  if (std::strcmp(command, "wait") == 0) return 0;
  if (std::strcmp(command, "close") == 0) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(command, "texts") == 0) {
    EnumChildWindows(window, PrintChildText, 0);
    return 0;
  }
  if (std::strcmp(command, "client") == 0) {
    // Both corners mapped as points: in a mirrored window the left client
    // edge lies on the right of the screen.
    RECT client;
    GetClientRect(window, &client);
    POINT corners[2] = {{0, 0}, {client.right, client.bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(std::min(corners[0].x, corners[1].x)),
                static_cast<long>(corners[0].y),
                static_cast<long>(std::max(corners[0].x, corners[1].x)),
                static_cast<long>(corners[1].y));
    return 0;
  }
  if (argc < 4) return Usage();
  if (std::strcmp(command, "key") == 0) {
    // Posted to the window itself: its message loop sees the press as a
    // keyboard message (a dialog turns Escape into Cancel, Return into OK).
    // Unlike a key sent through the X server, nothing stays pressed in Wine's
    // key state when the window closes on the press.
    const char* key = argv[3];
    WPARAM vk = std::strcmp(key, "Escape") == 0   ? VK_ESCAPE
                : std::strcmp(key, "Return") == 0 ? VK_RETURN
                : std::strcmp(key, "Tab") == 0    ? VK_TAB
                                                  : static_cast<WPARAM>(std::atoi(key));
    PostMessageA(window, WM_KEYDOWN, vk, 1);
    PostMessageA(window, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    return 0;
  }
  int id = std::atoi(argv[3]);
  HWND control = Control(window, id);
  if (control == nullptr) {
    std::fprintf(stderr, "zof_wine_ui: no control %d in \"%s\"\n", id, caption);
    return 1;
  }
  if (std::strcmp(command, "click") == 0) {
    PostMessageA(control, BM_CLICK, 0, 0);
  } else if (std::strcmp(command, "command") == 0) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  } else if (std::strcmp(command, "settext") == 0) {
    if (argc < 5) return Usage();
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(control));
  } else if (std::strcmp(command, "progress") == 0) {
    std::printf("%d\n", static_cast<int>(SendMessageA(control, PBM_GETPOS, 0, 0)));
  } else if (std::strcmp(command, "rect") == 0) {
    RECT rect;
    GetWindowRect(control, &rect);
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(rect.left), static_cast<long>(rect.top),
                static_cast<long>(rect.right), static_cast<long>(rect.bottom));
  } else if (std::strcmp(command, "exstyle") == 0) {
    std::printf("%lx\n", static_cast<unsigned long>(GetWindowLongPtrA(control, GWL_EXSTYLE)));
  } else if (std::strcmp(command, "enabled") == 0) {
    std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
  } else if (std::strcmp(command, "gettext") == 0) {
    char text[4096] = {};
    SendMessageA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    std::printf("%s\n", text);
  } else {
    return Usage();
  }
  return 0;
}

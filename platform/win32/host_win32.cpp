// The console host of the Windows programs without a window of their own (zof
// and the test programs): lines go to stderr, message boxes are answered
// without asking (Cancel, or Ok for a box with one button), and the process
// ends with exit() so that buffered output is written.
#include <stdlib.h>
#include <windows.h>

#include "platform/host.hpp"
#include "platform/strings.hpp"

namespace {

void WriteAll(const char* text) {
  HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  DWORD size = static_cast<DWORD>(StringLength(text));
  DWORD written = 0;
  while (size > 0 && WriteFile(output, text, size, &written, nullptr) && written > 0) {
    text += written;
    size -= written;
  }
}

void WriteLine(const char* prefix, const char* text) {
  WriteAll(prefix);
  WriteAll(text);
  WriteAll("\r\n");
}

class Win32ConsoleHost final : public Host {
 public:
  void AppendLine(const char* text, bool isError) override {
    LastErrorKeeper keep;
    WriteLine(isError ? "error: " : "", text);
  }
  void PumpOneMessage() override {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                  MessageBoxKind kind) override {
    LastErrorKeeper keep;
    WriteLine(caption, "");
    WriteLine("", text);
    return kind == MessageBoxKind::Ok || kind == MessageBoxKind::OkError ? MessageBoxAnswer::Ok
                                                                         : MessageBoxAnswer::Cancel;
  }
  void FinalWait() override {}
  [[noreturn]] void EndProcess(int code) override { exit(code); }
  void SetEnvironment(const char* name, const char* value) override {
    SetEnvironmentVariableA(name, value);
  }
  uint32_t TickCount() override { return GetTickCount(); }
  void WaitForProcess(ProcessHandle process) override {
    HANDLE handle = reinterpret_cast<HANDLE>(process);
    while (WaitForSingleObject(handle, 10) == WAIT_TIMEOUT) {
      MSG message;
      PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    }
  }
};

Win32ConsoleHost consoleHost;

}  // namespace

Host& ConsoleHost() {
  return consoleHost;
}

uint32_t SystemLastError() {
  return GetLastError();
}
void SetSystemLastError(uint32_t value) {
  SetLastError(value);
}
SystemError LastSystemError() {
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
      return SystemError::AccessDenied;
    case ERROR_PATH_NOT_FOUND:
      return SystemError::PathNotFound;
    default:
      return SystemError::Other;
  }
}
void PlatformExit(int code) {
  exit(code);
}

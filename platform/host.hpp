// The window operations the driver and the error reporting need. The module
// implements them with its dialogs (sfx/win32), zof with the terminal, native
// tests with a scripted substitute. Until one is installed, a console host that
// writes lines to stderr and ends the process with exit() is used.
#pragma once
#include <cstdint>

enum class MessageBoxKind : int { RetryCancel, Ok, YesNo, OkError };
enum class MessageBoxAnswer : int { Ok, Cancel, Retry, Yes, No };

// A process handle of the platform (a HANDLE on Windows, a pid on POSIX).
using ProcessHandle = intptr_t;

class Host {
 public:
  virtual ~Host() = default;
  // Appends one line to the information window (error lines bold dark red).
  // InfoWindowInUse is still false while the first line of a run is appended.
  virtual void AppendLine(const char* text, bool isError) = 0;
  // Takes one pending window message, if any, and dispatches it.
  virtual void PumpOneMessage() = 0;
  // Shows a message box owned by the start dialog. Keeps the system's
  // last-error value.
  virtual MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                          MessageBoxKind kind) = 0;
  // The start dialog's part of a fatal stop: show "Close" and wait until the
  // user closes the dialog; then the module's clean-up before the process ends
  // (the temporary folder). Returns at once when there is no dialog.
  virtual void FinalWait() = 0;
  [[noreturn]] virtual void EndProcess(int code) = 0;
  virtual void SetEnvironment(const char* name, const char* value) = 0;
  // Milliseconds since some fixed point (for PollCancel).
  virtual uint32_t TickCount() = 0;
  // Waits until the process has ended, keeping the message queue from filling
  // up meanwhile. The default does nothing (hosts that start no programs).
  virtual void WaitForProcess(ProcessHandle process) { (void)process; }
};

// The process-wide host; never null.
Host& CurrentHost();
// Installs a host (nullptr restores the console host). Returns the previous one.
Host* SetHost(Host* host);
// Ends the process through the current host (a host whose EndProcess returns
// still ends it).
[[noreturn]] void EndProcessWith(int code);
// Ends the process at once with the platform's exit.
[[noreturn]] void PlatformExit(int code);

// The system's last-error value (GetLastError on Windows, errno on POSIX).
uint32_t SystemLastError();
void SetSystemLastError(uint32_t value);

// What the system's last-error value means, for the questions portable code
// asks about a failed call.
enum class SystemError : int { Other, AccessDenied, PathNotFound };
SystemError LastSystemError();

// Keeps the system's last-error value over a scope.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : saved_(SystemLastError()) {}
  ~LastErrorKeeper() { SetSystemLastError(saved_); }
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

 private:
  uint32_t saved_;
};

// The window operations the driver and the error reporting need. The module
// implements them with its dialogs (sfx/win32), zof with the terminal, native
// tests with a scripted substitute. Until one is installed, a console host that
// writes lines to stderr and ends the process with exit() is used.
#pragma once
#include <cstdint>

enum class MessageBoxKind : int { RetryCancel, Ok, YesNo, OkError };
enum class MessageBoxAnswer : int { Ok, Cancel, Retry, Yes, No };

class Host {
 public:
  virtual ~Host() = default;
  // Appends one line to the information window (error lines bold dark red).
  virtual void AppendLine(const char* text, bool isError) = 0;
  // Takes one pending window message, if any, and dispatches it.
  virtual void PumpOneMessage() = 0;
  virtual MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                          MessageBoxKind kind) = 0;
  // The start dialog's part of a fatal stop: show "Close" and wait until the
  // user closes the dialog. Returns at once when there is no dialog.
  virtual void FinalWait() = 0;
  [[noreturn]] virtual void EndProcess(int code) = 0;
  virtual void SetEnvironment(const char* name, const char* value) = 0;
  // Milliseconds since some fixed point (for PollCancel).
  virtual uint32_t TickCount() = 0;
};

// The process-wide host; never null.
Host& CurrentHost();
// Installs a host (nullptr restores the console host). Returns the previous one.
Host* SetHost(Host* host);

// The console host of the native build: lines go to stderr, message boxes are
// answered without asking (Cancel, or Ok for a box with one button), and the
// process ends with exit().
#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/host.hpp"
#include "platform/strings.hpp"

namespace {

// Writes to descriptor 2, continuing after short writes and retrying on EINTR; any other error, or
// a write of zero bytes, ends the output silently.
void WriteAll(const char* text, size_t size) {
  while (size > 0) {
    ssize_t written = write(2, text, size);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      return;
    }
    text += written;
    size -= static_cast<size_t>(written);
  }
}

void WriteLine(const char* prefix, const char* text) {
  WriteAll(prefix, StringLength(prefix));
  WriteAll(text, StringLength(text));
  WriteAll("\n", 1);
}

class PosixConsoleHost final : public Host {
 public:
  void AppendLine(const char* text, bool isError) override {
    LastErrorKeeper keep;
    WriteLine(isError ? "error: " : "", text);
  }
  void PumpOneMessage() override {}
  MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                  MessageBoxKind kind) override {
    LastErrorKeeper keep;
    WriteLine(caption, "");
    WriteLine("", text);
    // Only Ok and OkError boxes answer Ok; every other kind answers Cancel without reading any
    // input.
    return kind == MessageBoxKind::Ok || kind == MessageBoxKind::OkError ? MessageBoxAnswer::Ok
                                                                         : MessageBoxAnswer::Cancel;
  }
  void FinalWait() override {}
  [[noreturn]] void EndProcess(int code) override { exit(code); }
  void SetEnvironment(const char* name, const char* value) override { setenv(name, value, 1); }
  // Milliseconds from the monotonic clock, cut to 32 bits, so the count wraps about every 49.7
  // days; 5 s and 250000000 ns give 5250.
  uint32_t TickCount() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
  }
  void WaitForProcess(ProcessHandle process) override {
    int status = 0;
    // Retries only when interrupted by a signal; the child's exit status is collected and then
    // discarded.
    while (waitpid(static_cast<pid_t>(process), &status, 0) < 0 && errno == EINTR) {
    }
  }
};

PosixConsoleHost consoleHost;

}  // namespace

Host& ConsoleHost() {
  return consoleHost;
}

// The raw errno value stands for the system last error, so codes compared against it are POSIX
// errno numbers.
uint32_t SystemLastError() {
  return static_cast<uint32_t>(errno);
}
void SetSystemLastError(uint32_t value) {
  errno = static_cast<int>(value);
}
// EACCES and EPERM map to AccessDenied, ENOENT and ENOTDIR to PathNotFound, and any other value to
// Other.
SystemError LastSystemError() {
  switch (errno) {
    case EACCES:
    case EPERM:
      return SystemError::AccessDenied;
    case ENOENT:
    case ENOTDIR:
      return SystemError::PathNotFound;
    default:
      return SystemError::Other;
  }
}
void PlatformExit(int code) {
  exit(code);
}

// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP run one handler that uses
// only async-signal-safe calls (close, unlink, _exit).
#include <signal.h>
#include <unistd.h>

#include "platform/exit_code.hpp"
#include "platform/file_handle.hpp"
#include "platform/interrupt.hpp"

namespace {

void OnInterrupt(int) {
  FileHandle::AbandonAll();
  _exit(static_cast<int>(ExitCode::UserBreak));
}

}  // namespace

void DeleteUnfinishedFilesOnInterrupt() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigfillset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP run one handler that uses
// only async-signal-safe calls (close, unlink, _exit).
#include <signal.h>
#include <unistd.h>

#include "platform/exit_code.hpp"
#include "platform/file_handle.hpp"
#include "platform/interrupt.hpp"

namespace {

volatile sig_atomic_t Held = 0;
volatile sig_atomic_t Pending = 0;

void OnInterrupt(int) {
  if (Held) {
    Pending = 1;
    return;
  }
  FileHandle::AbandonAll();
  _exit(static_cast<int>(ExitCode::UserBreak));
}

}  // namespace

InterruptHold::InterruptHold() {
  Held = 1;
}

InterruptHold::~InterruptHold() {
  Held = 0;
  if (Pending) OnInterrupt(0);
}

void DeleteUnfinishedFilesOnInterrupt() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigfillset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

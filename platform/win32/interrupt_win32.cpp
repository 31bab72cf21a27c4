// Interrupts on Windows: the console control handler runs on a thread of its
// own; the files are closed and deleted there and the process ends.
#include <windows.h>

#include "platform/exit_code.hpp"
#include "platform/file_handle.hpp"
#include "platform/interrupt.hpp"

namespace {

volatile LONG Held = 0;
volatile LONG Pending = 0;

BOOL WINAPI OnConsoleEvent(DWORD) {
  InterlockedExchange(&Pending, 1);
  // A hold that ends from now on sees Pending and ends the process itself.
  if (InterlockedCompareExchange(&Held, 0, 0) != 0) return TRUE;
  FileHandle::AbandonAll();
  ExitProcess(static_cast<UINT>(ExitCode::UserBreak));
  return TRUE;
}

}  // namespace

InterruptHold::InterruptHold() {
  InterlockedExchange(&Held, 1);
}

InterruptHold::~InterruptHold() {
  InterlockedExchange(&Held, 0);
  if (InterlockedCompareExchange(&Pending, 0, 0) != 0) {
    FileHandle::AbandonAll();
    ExitProcess(static_cast<UINT>(ExitCode::UserBreak));
  }
}

void DeleteUnfinishedFilesOnInterrupt() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

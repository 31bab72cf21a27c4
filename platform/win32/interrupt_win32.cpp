// Interrupts on Windows: the console control handler runs on a thread of its
// own; the files are closed and deleted there and the process ends.
#include <windows.h>

#include "platform/exit_code.hpp"
#include "platform/file_handle.hpp"
#include "platform/interrupt.hpp"

namespace {

BOOL WINAPI OnConsoleEvent(DWORD) {
  FileHandle::AbandonAll();
  ExitProcess(static_cast<UINT>(ExitCode::UserBreak));
  return TRUE;
}

}  // namespace

void DeleteUnfinishedFilesOnInterrupt() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The worker thread on Win32.
#include <windows.h>

#include "platform/worker_thread.hpp"

namespace {

DWORD WINAPI ThreadEntry(LPVOID self) {
  static_cast<WorkerThread*>(self)->RunRoutine();
  return 0;
}

}  // namespace

// Any earlier thread is joined first, so one object runs at most one routine at a time. routine_
// and argument_ are set before CreateThread because the new thread reads them through this. The
// thread gets 64 KiB of stack.
bool WorkerThread::Start(Routine routine, void* argument) {
  Join();
  routine_ = routine;
  argument_ = argument;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, ThreadEntry, this, 0, nullptr);
  if (thread == nullptr) return false;
  handle_ = reinterpret_cast<intptr_t>(thread);
  running_ = true;
  return true;
}

// The handle is closed and running_ is cleared, so a second Join, or the destructor, returns at
// once.
void WorkerThread::Join() {
  if (!running_) return;
  HANDLE thread = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  running_ = false;
}

void YieldThread() {
  Sleep(0);
}

// The worker thread on Win32.
#include <windows.h>

#include "platform/worker_thread.hpp"

namespace {

struct StartRecord {
  WorkerThread::Routine routine;
  void* argument;
};

// One record: a WorkerThread joins before it starts again, and the module
// runs one worker at a time.
StartRecord pending;

DWORD WINAPI ThreadEntry(LPVOID record) {
  StartRecord* start = static_cast<StartRecord*>(record);
  start->routine(start->argument);
  return 0;
}

}  // namespace

bool WorkerThread::Start(Routine routine, void* argument) {
  Join();
  pending.routine = routine;
  pending.argument = argument;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, ThreadEntry, &pending, 0, nullptr);
  if (thread == nullptr) return false;
  handle_ = reinterpret_cast<intptr_t>(thread);
  return true;
}

void WorkerThread::Join() {
  if (handle_ == 0) return;
  HANDLE thread = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  handle_ = 0;
}

void YieldThread() {
  Sleep(0);
}

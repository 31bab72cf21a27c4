// The worker thread on POSIX.
#include <pthread.h>
#include <sched.h>

#include "platform/heap.hpp"
#include "platform/worker_thread.hpp"

namespace {

struct StartRecord {
  pthread_t thread;
  WorkerThread::Routine routine;
  void* argument;
};

void* ThreadEntry(void* record) {
  StartRecord* start = static_cast<StartRecord*>(record);
  start->routine(start->argument);
  return nullptr;
}

}  // namespace

bool WorkerThread::Start(Routine routine, void* argument) {
  Join();
  StartRecord* start = static_cast<StartRecord*>(AllocateMemory(sizeof(StartRecord)));
  if (start == nullptr) return false;
  start->routine = routine;
  start->argument = argument;
  if (pthread_create(&start->thread, nullptr, ThreadEntry, start) != 0) {
    FreeMemory(start);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(start);
  return true;
}

void WorkerThread::Join() {
  if (handle_ == 0) return;
  StartRecord* start = reinterpret_cast<StartRecord*>(handle_);
  pthread_join(start->thread, nullptr);
  FreeMemory(start);
  handle_ = 0;
}

void YieldThread() {
  sched_yield();
}

// The worker thread on POSIX.
#include <pthread.h>
#include <sched.h>

#include <cstring>

#include "platform/worker_thread.hpp"

namespace {

// Start and Join copy the pthread_t bytes into and out of the intptr_t member handle_ with memcpy,
// so this check keeps those copies in bounds.
static_assert(sizeof(pthread_t) <= sizeof(intptr_t), "the thread's handle is kept in an intptr_t");

void* ThreadEntry(void* self) {
  static_cast<WorkerThread*>(self)->RunRoutine();
  return nullptr;
}

}  // namespace

bool WorkerThread::Start(Routine routine, void* argument) {
  // Joining first waits for any earlier thread before routine_, argument_ and handle_ are
  // replaced.
  Join();
  routine_ = routine;
  argument_ = argument;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, ThreadEntry, this) != 0) return false;
  // Zeroing first leaves defined bytes in handle_ beyond those of the pthread_t.
  handle_ = 0;
  memcpy(&handle_, &thread, sizeof(thread));
  running_ = true;
  return true;
}

void WorkerThread::Join() {
  if (!running_) return;
  pthread_t thread;
  memcpy(&thread, &handle_, sizeof(thread));
  pthread_join(thread, nullptr);
  running_ = false;
}

void YieldThread() {
  sched_yield();
}

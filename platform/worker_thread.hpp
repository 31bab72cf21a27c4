// A second thread for work that needs no system calls of its own and shares
// nothing with the main thread but what the caller hands over (the key
// derivations ahead of the extraction). The module is otherwise single-threaded.
#pragma once
#include <cstdint>

class WorkerThread {
 public:
  using Routine = void (*)(void* argument);

  WorkerThread() = default;
  ~WorkerThread() { Join(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs routine(argument) on a new thread. False when no thread could be
  // started (the caller then does the work itself).
  bool Start(Routine routine, void* argument);
  // Waits until the routine has returned; nothing when none runs.
  void Join();
  bool Running() const { return running_; }

  // The new thread's work: the platform's thread entry calls it.
  void RunRoutine() { routine_(argument_); }

 private:
  Routine routine_ = nullptr;
  void* argument_ = nullptr;
  intptr_t handle_ = 0;  // the system's handle of the thread
  bool running_ = false;
};

// Gives the rest of this thread's time slice to other threads.
void YieldThread();

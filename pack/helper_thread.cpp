/*
 * Runs tasks on one worker thread that shares a heap Shared block with its owner. Start stores the
 * task and sets busy under the lock. The worker wakes, runs the task outside the lock, then clears
 * busy and notifies, which releases Wait. The destructor waits for the current task, sets stop and
 * joins. Without thread support the task runs inside Start and Wait returns at once.
 */
#include "pack/helper_thread.hpp"

#include "pack/pack_threads.hpp"

#if ZOF_PACK_THREADS

struct HelperThread::Shared {
  std::mutex lock;
  std::condition_variable change;  // a task was given, one finished, or the thread stops
  std::function<void()> task;      // the task given and not yet finished
  bool busy = false;
  bool stop = false;
  std::thread thread;

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      change.wait(guard, [this] { return stop || busy; });
      if (stop) return;
      // The lock is dropped while the task runs, so Wait can take it and sleep on change.
      guard.unlock();
      task();
      guard.lock();
      task = nullptr;
      busy = false;
      change.notify_all();
    }
  }
};

bool HelperThread::Available() {
  return true;
}

HelperThread::HelperThread() : shared_(new Shared) {
  Shared* shared = shared_.get();
  // The raw pointer stays valid because the destructor joins the thread before shared_ is freed.
  shared_->thread = std::thread([shared] { shared->Run(); });
}

HelperThread::~HelperThread() {
  // Run tests stop only between tasks, so the running task is waited for first.
  Wait();
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->stop = true;
  }
  shared_->change.notify_all();
  shared_->thread.join();
}

void HelperThread::Start(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->task = std::move(task);
    shared_->busy = true;
  }
  shared_->change.notify_all();
}

void HelperThread::Wait() {
  std::unique_lock<std::mutex> guard(shared_->lock);
  shared_->change.wait(guard, [this] { return !shared_->busy; });
}

#else

struct HelperThread::Shared {};

bool HelperThread::Available() {
  return false;
}
HelperThread::HelperThread() = default;
HelperThread::~HelperThread() = default;
void HelperThread::Start(std::function<void()> task) {
  task();
}
void HelperThread::Wait() {}

#endif

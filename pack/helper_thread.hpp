// A second thread that its owner hands one task at a time and then waits for
// (fork and join). It lives as long as its owner, so a task costs two
// wake-ups and no thread start: the best level's LZ encoder runs its match
// finder a block ahead on one (see pack/lz_encoder.hpp).
//
// Builds whose C++ library has no threads (the i686 zof.exe of the win32
// thread model) run the task inside Start, which gives the same results in
// the same order, only one after the other.
#pragma once
#include <functional>
#include <memory>

class HelperThread {
 public:
  // Whether this build runs tasks on a thread of their own.
  static bool Available();

  HelperThread();
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Starts task; Wait before the next Start. The task must not touch what
  // the owner touches until then.
  void Start(std::function<void()> task);
  // Returns when the task started last has returned.
  void Wait();

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// The worker thread: the routine runs on another thread, Join waits for it,
// and a thread can be started again after it ended.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/worker_thread.hpp"

namespace {

struct Work {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
};

void WaitThenCount(void* argument) {
  Work& work = *static_cast<Work*>(argument);
  while (!work.release.load()) YieldThread();
  work.runs.fetch_add(1);
}

TEST(WorkerThreadTest, RunsBesideTheCallerAndJoins) {
  Work work;
  WorkerThread thread;
  EXPECT_FALSE(thread.Running());
  ASSERT_TRUE(thread.Start(&WaitThenCount, &work));
  EXPECT_TRUE(thread.Running());
  // The routine waits for this thread: it cannot have run on it.
  EXPECT_EQ(work.runs.load(), 0);
  work.release.store(true);
  thread.Join();
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(work.runs.load(), 1);

  // Again, and the destructor joins.
  {
    WorkerThread second;
    ASSERT_TRUE(second.Start(&WaitThenCount, &work));
  }
  EXPECT_EQ(work.runs.load(), 2);
  thread.Join();  // nothing running: returns at once
}

}  // namespace

#include "pack/entry_pack_pool.hpp"

#include "pack/pack_threads.hpp"

#if ZOF_PACK_THREADS

namespace {

// Workers are woken in batches: a wake-up costs the writer a system call and
// the worker a sleep, several times what packing a tiny entry takes. Work
// waits until this many entries or bytes are given and not started, or until
// the writer wants a job back; a worker that is awake goes on with whatever
// was given meanwhile.
constexpr size_t kWakeEntries = 32;
constexpr uint64_t kWakeBytes = uint64_t(256) << 10;

}  // namespace

struct EntryPackPool::Shared {
  std::mutex lock;
  std::condition_variable work;  // a job was given, or the pool stops
  std::condition_variable done;  // a job was packed
  bool stop = false;
  std::vector<std::unique_ptr<EntryEncoder>> encoders;
  std::vector<std::thread> threads;
};

bool EntryPackPool::Available() {
  return true;
}

int EntryPackPool::Cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

EntryPackPool::EntryPackPool(int threads, const EntryEncoder& encoder) : shared_(new Shared) {
  for (int i = 0; i < threads; ++i) shared_->encoders.push_back(encoder.Clone());
  for (int i = 0; i < threads; ++i) {
    EntryEncoder& own = *shared_->encoders[static_cast<size_t>(i)];
    shared_->threads.emplace_back([this, &own] { Work(own); });
  }
}

EntryPackPool::~EntryPackPool() {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->stop = true;
  }
  shared_->work.notify_all();
  for (std::thread& thread : shared_->threads) thread.join();
}

void EntryPackPool::Submit(std::vector<uint8_t> data) {
  std::unique_ptr<Job> job(new Job);
  pendingBytes_ += data.size();
  const uint64_t size = data.size();
  job->Data = std::move(data);
  bool wake;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    jobs_.push_back(std::move(job));
    unstartedBytes_ += size;
    wake = jobs_.size() - nextToStart_ >= kWakeEntries || unstartedBytes_ >= kWakeBytes;
  }
  if (wake) shared_->work.notify_one();
}

std::unique_ptr<EntryPackPool::Job> EntryPackPool::TakeOldest() {
  std::unique_lock<std::mutex> guard(shared_->lock);
  if (jobs_.empty()) return nullptr;
  if (!jobs_.front()->Done) {
    // Entries given since the last wake-up may wait for a worker.
    if (nextToStart_ < jobs_.size()) shared_->work.notify_all();
    shared_->done.wait(guard, [this] { return jobs_.front()->Done; });
  }
  std::unique_ptr<Job> job = std::move(jobs_.front());
  jobs_.pop_front();
  --nextToStart_;
  pendingBytes_ -= job->Data.size();
  return job;
}

void EntryPackPool::Work(EntryEncoder& encoder) {
  for (;;) {
    Job* job;
    {
      std::unique_lock<std::mutex> guard(shared_->lock);
      shared_->work.wait(guard, [this] { return shared_->stop || nextToStart_ < jobs_.size(); });
      if (shared_->stop) return;
      job = jobs_[nextToStart_++].get();
      unstartedBytes_ -= job->Data.size();
    }
    size_t offset = 0;
    encoder.Encode(VectorReader(job->Data, offset), [job](const uint8_t* bytes, size_t count) {
      job->Packed.insert(job->Packed.end(), bytes, bytes + count);
    });
    {
      std::lock_guard<std::mutex> guard(shared_->lock);
      job->Done = true;
    }
    shared_->done.notify_all();
  }
}

#else

// No threads in this build: the writer never makes a pool.
struct EntryPackPool::Shared {};

bool EntryPackPool::Available() {
  return false;
}
int EntryPackPool::Cores() {
  return 1;
}
EntryPackPool::EntryPackPool(int, const EntryEncoder&) {}
EntryPackPool::~EntryPackPool() = default;
void EntryPackPool::Submit(std::vector<uint8_t>) {}
std::unique_ptr<EntryPackPool::Job> EntryPackPool::TakeOldest() {
  return nullptr;
}
void EntryPackPool::Work(EntryEncoder&) {}

#endif

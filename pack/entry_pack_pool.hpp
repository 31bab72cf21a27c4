// Packs whole entries of an archive that is not solid on worker threads,
// ahead of the writer. Each worker has its own encoder, made fresh by the
// entry encoder's Clone: an entry of such an archive starts a new packed
// stream, so the packed bytes are the same whichever thread packs it and
// whatever it packed before, and the archive is byte for byte that of a
// one-thread run.
//
// Jobs are taken back in the order they were given. Workers are woken when
// enough work waits for them (tiny entries go in batches) or when the writer
// waits for a job. The caller bounds what
// is in flight (Pending, PendingBytes); the pool itself holds no more than
// that.
//
// Builds whose C++ library has no threads (the i686 zof.exe of the win32
// thread model) have no pool: Available() is false and the writer packs on
// its own thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "pack/archive_writer.hpp"

class EntryPackPool {
 public:
  // Whether this build can run worker threads at all.
  static bool Available();
  // The number of cores, at least 1.
  static int Cores();

  // threads workers, each packing with a clone of encoder.
  EntryPackPool(int threads, const EntryEncoder& encoder);
  ~EntryPackPool();
  EntryPackPool(const EntryPackPool&) = delete;
  EntryPackPool& operator=(const EntryPackPool&) = delete;

  struct Job {
    std::vector<uint8_t> Data;    // the whole entry
    std::vector<uint8_t> Packed;  // filled by a worker
    bool Done = false;
  };

  // Hands the entry's data to the workers.
  void Submit(std::vector<uint8_t> data);
  // Waits for the oldest job given and takes it back.
  std::unique_ptr<Job> TakeOldest();
  size_t Pending() const { return jobs_.size(); }
  uint64_t PendingBytes() const { return pendingBytes_; }

 private:
  struct Shared;
  void Work(EntryEncoder& encoder);

  std::unique_ptr<Shared> shared_;
  std::deque<std::unique_ptr<Job>> jobs_;  // in the order given (touched under the lock)
  size_t nextToStart_ = 0;                 // index into jobs_ of the next job no worker has
  uint64_t unstartedBytes_ = 0;            // bytes of the jobs from nextToStart_ on
  uint64_t pendingBytes_ = 0;
};

// Key derivations ahead of the extraction: every encrypted entry has its own
// salt, so each one costs a full derivation (a few milliseconds). While the
// main thread decodes one entry, a worker thread derives the keys of the
// entries that follow, and the main thread takes them when it gets there.
// A prefetched key is always the right key for its inputs, so a request that
// turns out useless costs only time on the other thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/worker_thread.hpp"

struct KeyRequest {
  uint8_t salt[8];
  bool newKeyHash;
};

class KeyPrefetch {
 public:
  static constexpr int kMaxRequests = 32;

  KeyPrefetch() = default;
  ~KeyPrefetch() { Stop(); }
  KeyPrefetch(const KeyPrefetch&) = delete;
  KeyPrefetch& operator=(const KeyPrefetch&) = delete;

  static KeyPrefetch& Instance();

  // Derives the keys of requests (at most kMaxRequests are taken) with
  // password, in order, on a worker thread; earlier work is stopped first.
  // Nothing happens when the password is empty or no thread can be started.
  void Start(const char* password, const KeyRequest* requests, int count);
  // Fills key and iv when these inputs are among the started requests, waiting
  // for the derivation when it is still running; false otherwise.
  bool Take(const char* password, const uint8_t* salt, bool newKeyHash, uint8_t key[16],
            uint8_t iv[16]);
  // Requests after the last one taken (all of them when none was taken); 0
  // when nothing was started or the last Take found nothing.
  int Remaining() const { return remaining_; }
  // Stops the worker and wipes the password and the keys.
  void Stop();

 private:
  struct Result {
    uint8_t key[16];
    uint8_t iv[16];
  };

  static void Work(void* self);

  WorkerThread worker_;
  char password_[128] = {};
  KeyRequest requests_[kMaxRequests] = {};
  Result results_[kMaxRequests] = {};
  int count_ = 0;
  int remaining_ = 0;
  std::atomic<int> done_{0};
  // Only zero-initialised members: the one instance then takes no room in the
  // module's file.
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};

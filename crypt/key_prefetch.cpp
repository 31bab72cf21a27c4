/*
 * Derives keys ahead of time on a worker thread. Start copies the password and up to kMaxRequests
 * requests, and the worker fills results_ in order, publishing its progress in done_. Take finds
 * the matching request, waits until done_ passes its index, and copies the key out. A miss, or a
 * worker that stopped early, gives false. Stop joins the worker and wipes everything; Start calls
 * it first, so only one run exists at a time.
 */
#include "crypt/key_prefetch.hpp"

#include <cstring>

#include "crypt/cpu_features.hpp"
#include "crypt/secure_wipe.hpp"
#include "crypt/setup_key.hpp"

KeyPrefetch& KeyPrefetch::Instance() {
  static KeyPrefetch prefetch;
  return prefetch;
}

void KeyPrefetch::Start(const char* password, const KeyRequest* requests, int count) {
  Stop();
  // With nothing to do, the state stays as Stop left it, with count_ 0, so Take fails.
  if (password == nullptr || password[0] == 0 || count <= 0) return;
  if (count > kMaxRequests) count = kMaxRequests;
  size_t length = strlen(password);
  if (length >= sizeof(password_)) length = sizeof(password_) - 1;
  memcpy(password_, password, length);
  password_[length] = 0;
  memcpy(requests_, requests, sizeof(KeyRequest) * static_cast<size_t>(count));
  count_ = count;
  // The processor's features are detected here, on this thread, before the
  // worker needs them (the detection is not guarded against two threads).
  GetCpuFeatures();
  done_.store(0, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
  running_.store(true, std::memory_order_release);
  // When the thread cannot start, Stop wipes the password copy made above.
  if (!worker_.Start(&KeyPrefetch::Work, this)) {
    running_.store(false, std::memory_order_relaxed);
    Stop();
    return;
  }
  // remaining_ counts the results after the last one taken. With count 3, taking index 0 leaves 2.
  remaining_ = count;
}

void KeyPrefetch::Work(void* self) {
  KeyPrefetch& prefetch = *static_cast<KeyPrefetch*>(self);
  for (int i = 0; i < prefetch.count_; i++) {
    if (prefetch.stop_.load(std::memory_order_relaxed)) break;
    const KeyRequest& request = prefetch.requests_[i];
    ComputeKey(prefetch.password_, request.salt, request.newKeyHash, prefetch.results_[i].key,
               prefetch.results_[i].iv);
    // This release store pairs with Take's acquire loads: once done_ exceeds i, results_[i] is
    // visible.
    prefetch.done_.store(i + 1, std::memory_order_release);
  }
  prefetch.running_.store(false, std::memory_order_release);
}

bool KeyPrefetch::Take(const char* password, const uint8_t* salt, bool newKeyHash, uint8_t key[16],
                       uint8_t iv[16]) {
  int found = -1;
  // Lookups without a salt are never prefetched.
  if (salt != nullptr && count_ > 0 && strncmp(password, password_, sizeof(password_) - 1) == 0) {
    for (int i = 0; i < count_ && found < 0; i++) {
      if (requests_[i].newKeyHash == newKeyHash && memcmp(requests_[i].salt, salt, 8) == 0) {
        found = i;
      }
    }
  }
  if (found < 0) {
    remaining_ = 0;
    return false;
  }
  while (done_.load(std::memory_order_acquire) <= found) {
    // done_ is read again after running_, because the worker may have finished this key just
    // before it cleared running_.
    if (!running_.load(std::memory_order_acquire) &&
        done_.load(std::memory_order_acquire) <= found) {
      remaining_ = 0;
      return false;
    }
    YieldThread();
  }
  memcpy(key, results_[found].key, 16);
  memcpy(iv, results_[found].iv, 16);
  remaining_ = count_ - found - 1;
  return true;
}

void KeyPrefetch::Stop() {
  // The worker checks stop_ only between keys, so a derivation already in progress finishes before
  // Join returns.
  stop_.store(true, std::memory_order_relaxed);
  worker_.Join();
  running_.store(false, std::memory_order_relaxed);
  SecureWipe(password_, sizeof(password_));
  SecureWipe(results_, sizeof(results_));
  SecureWipe(requests_, sizeof(requests_));
  count_ = 0;
  remaining_ = 0;
  done_.store(0, std::memory_order_relaxed);
}

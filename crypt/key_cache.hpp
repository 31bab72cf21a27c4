// The process-wide cache of derived keys: four entries filled round-robin, so
// that the headers and entries of an archive that share a password and salt
// derive their key once.
#pragma once
#include <cstdint>

struct KeyCacheEntry {
  uint8_t key[16];
  uint8_t iv[16];
  char password[128];  // at most 127 bytes and the terminator
  bool hasSalt;
  uint8_t salt[8];
  bool newKeyHash;
};

class KeyCache {
 public:
  static constexpr int kEntries = 4;

  KeyCache() = default;
  ~KeyCache() { Wipe(); }
  KeyCache(const KeyCache&) = delete;
  KeyCache& operator=(const KeyCache&) = delete;

  // The one cache of the process. It holds passwords: a program that ends
  // without running static destructors (ExitProcess) calls Wipe first.
  static KeyCache& Instance();

  // The first entry made from exactly these inputs, or nullptr. password is
  // at most 127 bytes and not empty; salt is 8 bytes or nullptr.
  const KeyCacheEntry* Find(const char* password, const uint8_t* salt, bool newKeyHash) const;
  // Stores at the next index (replacing the oldest entry) and advances it.
  void Store(const char* password, const uint8_t* salt, bool newKeyHash, const uint8_t key[16],
             const uint8_t iv[16]);
  // Overwrites every entry with zeros and starts again at entry 0; for the end
  // of the process and for tests.
  void Wipe();

  int NextIndex() const { return next_; }
  const KeyCacheEntry& Entry(int i) const { return entries_[i]; }

 private:
  KeyCacheEntry entries_[kEntries] = {};
  int next_ = 0;
};

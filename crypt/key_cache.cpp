/*
 * Keeps a ring of four derived keys, looked up by password, optional salt and hash flag. Find
 * scans the entries for an exact match. Store overwrites the slot at next_ and advances it mod 4.
 * Wipe zeroes every entry. Instance returns one static object.
 */
#include "crypt/key_cache.hpp"

#include <cstring>

#include "crypt/secure_wipe.hpp"

KeyCache& KeyCache::Instance() {
  static KeyCache cache;
  return cache;
}

const KeyCacheEntry* KeyCache::Find(const char* password, const uint8_t* salt,
                                    bool newKeyHash) const {
  const bool hasSalt = salt != nullptr;
  for (const KeyCacheEntry& e : entries_) {
    // Entries that were never filled have an empty password and never match.
    if (e.password[0] == 0 || strcmp(e.password, password) != 0) continue;
    // An entry made with a salt never matches a lookup without one, and the reverse.
    if (e.hasSalt != hasSalt || e.newKeyHash != newKeyHash) continue;
    if (hasSalt && memcmp(e.salt, salt, sizeof(e.salt)) != 0) continue;
    return &e;
  }
  return nullptr;
}

void KeyCache::Store(const char* password, const uint8_t* salt, bool newKeyHash,
                     const uint8_t key[16], const uint8_t iv[16]) {
  KeyCacheEntry& e = entries_[next_];
  // Zeroing first removes the tail of a longer old password and provides the terminator.
  SecureWipeObject(e);
  size_t length = strlen(password);
  // A password of 200 bytes is stored as its first 127.
  if (length > sizeof(e.password) - 1) length = sizeof(e.password) - 1;
  memcpy(e.password, password, length);
  e.hasSalt = salt != nullptr;
  if (salt != nullptr) memcpy(e.salt, salt, sizeof(e.salt));
  e.newKeyHash = newKeyHash;
  memcpy(e.key, key, sizeof(e.key));
  memcpy(e.iv, iv, sizeof(e.iv));
  // After index 3, the next store goes to 0.
  next_ = (next_ + 1) % kEntries;
}

void KeyCache::Wipe() {
  SecureWipe(entries_, sizeof(entries_));
  next_ = 0;
}

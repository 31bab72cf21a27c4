#include "crypt/setup_key.hpp"

#include <cstring>

#include "crypt/aes_decryptor.hpp"
#include "crypt/key_cache.hpp"
#include "crypt/key_prefetch.hpp"
#include "crypt/key_rounds.hpp"
#include "crypt/secure_wipe.hpp"
#include "platform/code_pages.hpp"
#include "platform/text_types.hpp"

namespace {

constexpr size_t kPasswordBytes = 127;
constexpr size_t kPasswordUnits = 128;

// The password bounded to 127 bytes, terminated.
void BoundPassword(const char* password, char bounded[kPasswordBytes + 1]) {
  size_t length = 0;
  while (length < kPasswordBytes && password[length] != 0) length++;
  memcpy(bounded, password, length);
  bounded[length] = 0;
}

// The password as UTF-16 units from the ANSI code page of the platform. The
// conversion may use all 128 units, so a password of 127 characters keeps
// all of them; unit 127 is the terminator in that case. Returns the units
// before the terminator.
size_t PasswordToUnits(const char* password, WideChar units[kPasswordUnits]) {
  memset(units, 0, sizeof(WideChar) * kPasswordUnits);
  AnsiToWide(password, units, kPasswordUnits);
  units[kPasswordUnits - 1] = 0;
  size_t n = 0;
  while (units[n] != 0) n++;
  return n;
}

}  // namespace

void ComputeKey(const char* password, const uint8_t* salt, bool newKeyHash, uint8_t key[16],
                uint8_t iv[16]) {
  char bounded[kPasswordBytes + 1];
  BoundPassword(password, bounded);
  WideChar units[kPasswordUnits];
  const size_t count = PasswordToUnits(bounded, units);

  uint8_t input[2 * kPasswordUnits + 8];
  size_t length = 0;
  for (size_t i = 0; i < count; i++) {
    input[length++] = static_cast<uint8_t>(units[i]);
    input[length++] = static_cast<uint8_t>(units[i] >> 8);
  }
  if (salt != nullptr) {
    memcpy(input + length, salt, 8);
    length += 8;
  }

  // Without newKeyHash the hash may overwrite input between rounds (see
  // key_rounds.hpp): that is the definition of the old key derivation.
  HashKeyRounds(input, length, newKeyHash, key, iv);

  SecureWipe(bounded, sizeof(bounded));
  SecureWipe(units, sizeof(units));
  SecureWipe(input, sizeof(input));
}

bool DeriveKey(const char* password, const uint8_t* salt, bool newKeyHash, uint8_t key[16],
               uint8_t iv[16]) {
  if (password == nullptr || password[0] == 0) return false;
  char bounded[kPasswordBytes + 1];
  BoundPassword(password, bounded);
  KeyCache& cache = KeyCache::Instance();
  if (const KeyCacheEntry* entry = cache.Find(bounded, salt, newKeyHash)) {
    memcpy(key, entry->key, 16);
    memcpy(iv, entry->iv, 16);
  } else {
    if (!KeyPrefetch::Instance().Take(bounded, salt, newKeyHash, key, iv)) {
      ComputeKey(bounded, salt, newKeyHash, key, iv);
    }
    cache.Store(bounded, salt, newKeyHash, key, iv);
  }
  SecureWipe(bounded, sizeof(bounded));
  return true;
}

void SetupKey(AesDecryptor& decryptor, const char* password, const uint8_t* salt, bool newKeyHash,
              bool skip) {
  if (skip) return;
  if (!DeriveKey(password, salt, newKeyHash, decryptor.DerivedKey(), decryptor.DerivedIv())) return;
  decryptor.SetKey(decryptor.DerivedKey(), decryptor.DerivedIv());
}

/*
 * Sets up AES-128 encryption in cipher block chaining mode. SetKey keeps the initial vector as the
 * chaining value and expands the key without converting it. EncryptBlocks then picks the
 * instruction path or the portable path by the processor's features.
 */
#include "crypt/aes_encryptor.hpp"

#include <cstring>

#include "crypt/aes_paths.hpp"
#include "crypt/cpu_features.hpp"
#include "crypt/secure_wipe.hpp"

AesEncryptor::~AesEncryptor() {
  SecureWipe(chain_, sizeof(chain_));
  SecureWipe(roundKeys_, sizeof(roundKeys_));
}

void AesEncryptor::SetKey(const uint8_t key[16], const uint8_t iv[16]) {
  memcpy(chain_, iv, 16);
  AesExpandKey(key, roundKeys_);
}

int32_t AesEncryptor::EncryptBlocks(const uint8_t* input, int32_t size, uint8_t* output) {
  if (input == nullptr || size <= 0) return 0;
  // With size 20, one block is encrypted and 16 is returned.
  const size_t blocks = static_cast<size_t>(size) / 16;
  if (GetCpuFeatures().aes)
    AesCbcEncryptNi(roundKeys_, chain_, input, output, blocks);
  else
    AesCbcEncryptPortable(roundKeys_, chain_, input, output, blocks);
  return static_cast<int32_t>(blocks * 16);
}

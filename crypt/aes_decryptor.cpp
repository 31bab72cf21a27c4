/*
 * Sets up AES-128 decryption in cipher block chaining mode and wipes its key material at the end.
 * SetKey stores the initial vector as the chaining value, expands the key and converts round keys
 * 1..9 for the equivalent inverse cipher. DecryptBlocks then takes the instruction path when the
 * processor has the AES instructions, and the portable path otherwise.
 */
#include "crypt/aes_decryptor.hpp"

#include <cstring>

#include "crypt/aes_paths.hpp"
#include "crypt/aes_tables.hpp"
#include "crypt/cpu_features.hpp"
#include "crypt/secure_wipe.hpp"

// The shared tables are built here, at construction, instead of during the first decryption.
AesDecryptor::AesDecryptor() {
  GetAesTables();
}

AesDecryptor::~AesDecryptor() {
  SecureWipe(chain_, sizeof(chain_));
  SecureWipe(roundKeys_, sizeof(roundKeys_));
  SecureWipe(derivedKey_, sizeof(derivedKey_));
  SecureWipe(derivedIv_, sizeof(derivedIv_));
}

void AesDecryptor::SetKey(const uint8_t key[16], const uint8_t iv[16]) {
  direction_ = kDecrypt;
  memcpy(chain_, iv, 16);
  AesExpandKey(key, roundKeys_);
  // The conversion runs after the expansion. Both paths read roundKeys_ in this converted form.
  AesConvertKeysForDecryption(roundKeys_);
}

int32_t AesDecryptor::DecryptBlocks(const uint8_t* input, int32_t size, uint8_t* output) {
  if (input == nullptr || size <= 0) return 0;
  // Only whole blocks count. With size 40, blocks is 2, 32 bytes are decrypted, and 32 is
  // returned.
  const size_t blocks = static_cast<size_t>(size) / 16;
  if (GetCpuFeatures().aes)
    AesCbcDecryptNi(roundKeys_, chain_, input, output, blocks);
  else
    AesCbcDecryptPortable(roundKeys_, chain_, input, output, blocks);
  return static_cast<int32_t>(blocks * 16);
}

// AES-128 decryption in cipher block chaining mode, for encrypted block
// headers and entry data. The key and initial vector come from SetupKey
// (crypt/setup_key.hpp), which writes them into the derived fields.
#pragma once
#include <cstdint>

class AesDecryptor {
 public:
  AesDecryptor();
  ~AesDecryptor();
  AesDecryptor(const AesDecryptor&) = delete;
  AesDecryptor& operator=(const AesDecryptor&) = delete;

  void SetKey(const uint8_t key[16], const uint8_t iv[16]);
  // Decrypts the whole 16-byte blocks of input (size / 16 of them) into
  // output, which may be the input; trailing bytes are neither decrypted nor
  // copied. Returns the bytes processed, 0 when input is absent or size <= 0.
  // The chaining value carries over to the next call.
  int32_t DecryptBlocks(const uint8_t* input, int32_t size, uint8_t* output);
  int32_t DecryptInPlace(uint8_t* buffer, int32_t size) {
    return DecryptBlocks(buffer, size, buffer);
  }

  // Written by the key setup before SetKey.
  uint8_t* DerivedKey() { return derivedKey_; }
  uint8_t* DerivedIv() { return derivedIv_; }
  const uint8_t* DerivedKey() const { return derivedKey_; }
  const uint8_t* DerivedIv() const { return derivedIv_; }

  static constexpr int32_t kDecrypt = 1;

 private:
  int32_t direction_ = kDecrypt;
  uint8_t chain_[16] = {};
  uint8_t roundKeys_[11][16] = {};
  uint8_t derivedKey_[16] = {};
  uint8_t derivedIv_[16] = {};
};

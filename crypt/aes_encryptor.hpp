// AES-128 encryption in cipher block chaining mode, for the packer: the
// counterpart of AesDecryptor, on the same tables and key schedule.
#pragma once
#include <cstdint>

class AesEncryptor {
 public:
  AesEncryptor() = default;
  ~AesEncryptor();
  AesEncryptor(const AesEncryptor&) = delete;
  AesEncryptor& operator=(const AesEncryptor&) = delete;

  void SetKey(const uint8_t key[16], const uint8_t iv[16]);
  // Encrypts the whole 16-byte blocks of input into output (may be the input);
  // returns the bytes processed, 0 when input is absent or size <= 0. The
  // chaining value carries over to the next call.
  int32_t EncryptBlocks(const uint8_t* input, int32_t size, uint8_t* output);
  int32_t EncryptInPlace(uint8_t* buffer, int32_t size) {
    return EncryptBlocks(buffer, size, buffer);
  }

 private:
  uint8_t chain_[16] = {};
  uint8_t roundKeys_[11][16] = {};
};

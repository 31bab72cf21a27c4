// How the reader decrypts encrypted block headers: AES-128 in CBC mode with the
// key setup from the password and each header's salt (header_decryptor.cpp).
// Tests may install another decryptor.
#pragma once
#include <cstddef>
#include <cstdint>

class HeaderDecryptor {
 public:
  virtual ~HeaderDecryptor() = default;
  // Derives the key and initial vector for one header from the password and
  // its 8-byte salt; newKeyHash is HeaderCipherVersion >= 36.
  virtual void SetupKey(const char* password, const uint8_t* salt, bool newKeyHash) = 0;
  // Decrypts size bytes (a multiple of 16) in place; the CBC chain continues
  // across calls until the next SetupKey.
  virtual void DecryptInPlace(uint8_t* data, size_t size) = 0;
};

// The decryptor every new ArchiveReader uses: the AES one unless another (or
// null: headers cannot be decrypted) was installed.
HeaderDecryptor* DefaultHeaderDecryptor();
// Installs the process-wide header decryptor (null: none).
void SetDefaultHeaderDecryptor(HeaderDecryptor* decryptor);

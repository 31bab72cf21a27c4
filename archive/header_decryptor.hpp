// How the reader decrypts encrypted block headers. The AES-128 key setup from
// the password and each header's salt plugs in here; until it is installed an
// archive with encrypted headers cannot be read.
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

// The decryptor every new ArchiveReader uses; null when this build cannot
// decrypt headers.
HeaderDecryptor* DefaultHeaderDecryptor();
// Installs the process-wide header decryptor (null removes it).
void SetDefaultHeaderDecryptor(HeaderDecryptor* decryptor);

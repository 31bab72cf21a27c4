// Encryption for the archive writer: entry data as AES-128 in CBC mode with a
// key derived from the password and a fresh random salt per entry, and block
// headers stored as salt + header padded to whole 16-byte blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/format.hpp"
#include "crypt/aes_encryptor.hpp"

// Eight random bytes from the system's random source.
void RandomSalt(uint8_t salt[kSaltSize]);

// Encrypts a stream of bytes and hands whole 16-byte blocks to sink; Finish
// pads the last block with zeros. The key is derived once at construction.
class EncryptingStream {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;
  EncryptingStream(const char* password, const uint8_t salt[kSaltSize], bool newKeyHash, Sink sink);
  ~EncryptingStream();
  EncryptingStream(const EncryptingStream&) = delete;
  EncryptingStream& operator=(const EncryptingStream&) = delete;

  void Write(const uint8_t* data, size_t size);
  void Finish();

 private:
  AesEncryptor aes_;
  Sink sink_;
  std::vector<uint8_t> buffer_;  // whole blocks being encrypted
  uint8_t pending_[16] = {};     // the bytes of an incomplete block
  size_t pendingSize_ = 0;
};

// Bytes a header of size bytes takes when encrypted: salt and whole blocks.
size_t EncryptedHeaderSize(size_t size);
// The salt followed by the header, zero-padded to whole blocks and encrypted.
std::vector<uint8_t> EncryptHeader(const std::vector<uint8_t>& header, const char* password,
                                   const uint8_t salt[kSaltSize], bool newKeyHash);

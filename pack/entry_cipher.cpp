// Packer-side encryption. Keys come from DeriveKey (the same derivation and
// cache as extraction) and are wiped as soon as the cipher holds them.
#include "pack/entry_cipher.hpp"

#include <algorithm>
#include <cstring>
#include <random>

#include "crypt/secure_wipe.hpp"
#include "crypt/setup_key.hpp"

namespace {

// The most bytes of whole blocks that Write encrypts and hands to the sink in one call; buffer_ is
// reserved to this size.
constexpr size_t kChunk = 1 << 16;

// Derives the key and IV for this salt and loads them into aes. It then wipes the local copies, so
// they remain only inside the cipher.
void LoadKey(AesEncryptor& aes, const char* password, const uint8_t* salt, bool newKeyHash) {
  uint8_t key[16] = {};
  uint8_t iv[16] = {};
  DeriveKey(password, salt, newKeyHash, key, iv);
  aes.SetKey(key, iv);
  SecureWipe(key, sizeof(key));
  SecureWipe(iv, sizeof(iv));
}

}  // namespace

void RandomSalt(uint8_t salt[kSaltSize]) {
  std::random_device device;
  for (size_t i = 0; i < kSaltSize; i += 4) {
    uint32_t value = device();
    for (size_t j = 0; j < 4 && i + j < kSaltSize; ++j) {
      salt[i + j] = static_cast<uint8_t>(value >> (8 * j));
    }
  }
}

EncryptingStream::EncryptingStream(const char* password, const uint8_t salt[kSaltSize],
                                   bool newKeyHash, Sink sink)
    : sink_(std::move(sink)) {
  LoadKey(aes_, password, salt, newKeyHash);
  buffer_.reserve(kChunk);
}

EncryptingStream::~EncryptingStream() {
  SecureWipe(pending_, sizeof(pending_));
}

// The sink gets 16-byte blocks in input order. A partial block is first completed in pending_,
// whole blocks pass through buffer_ in pieces of up to kChunk, and a tail under 16 bytes waits.
// Writing 20 bytes with nothing pending sends 16 and keeps 4; a following write of 12 completes
// the next block.
void EncryptingStream::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (pendingSize_ > 0 || size < 16) {
      size_t take = std::min(size, 16 - pendingSize_);
      memcpy(pending_ + pendingSize_, data, take);
      pendingSize_ += take;
      data += take;
      size -= take;
      if (pendingSize_ == 16) {
        aes_.EncryptInPlace(pending_, 16);
        sink_(pending_, 16);
        pendingSize_ = 0;
      }
      continue;
    }
    size_t take = std::min(size & ~static_cast<size_t>(15), kChunk);
    buffer_.assign(data, data + take);
    aes_.EncryptInPlace(buffer_.data(), static_cast<int32_t>(take));
    sink_(buffer_.data(), take);
    data += take;
    size -= take;
  }
}

// Must follow the last Write. A waiting tail is zero-padded to 16 bytes and sent; without this
// call it never reaches the sink.
void EncryptingStream::Finish() {
  if (pendingSize_ == 0) return;
  memset(pending_ + pendingSize_, 0, 16 - pendingSize_);
  aes_.EncryptInPlace(pending_, 16);
  sink_(pending_, 16);
  pendingSize_ = 0;
}

// The salt plus the header rounded up to 16: a 20-byte header takes kSaltSize + 32.
size_t EncryptedHeaderSize(size_t size) {
  return kSaltSize + ((size + 15) & ~size_t{15});
}

// The salt leads the block unencrypted. The header and its zero padding follow it, encrypted by a
// cipher keyed fresh from that salt.
std::vector<uint8_t> EncryptHeader(const std::vector<uint8_t>& header, const char* password,
                                   const uint8_t salt[kSaltSize], bool newKeyHash) {
  std::vector<uint8_t> block(EncryptedHeaderSize(header.size()), 0);
  memcpy(block.data(), salt, kSaltSize);
  std::copy(header.begin(), header.end(), block.begin() + kSaltSize);
  AesEncryptor aes;
  LoadKey(aes, password, salt, newKeyHash);
  aes.EncryptInPlace(block.data() + kSaltSize, static_cast<int32_t>(block.size() - kSaltSize));
  return block;
}

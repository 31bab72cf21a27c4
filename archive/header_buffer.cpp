// HeaderBuffer: reads header bytes on demand and parses them bounds-checked.
#include "archive/header_buffer.hpp"

#include "archive/format.hpp"
#include "archive/header_decryptor.hpp"
#include "crypt/crc32.hpp"
#include "platform/encoding.hpp"
#include "platform/file_handle.hpp"
#include "platform/strings.hpp"

void HeaderBuffer::Fill(size_t n) {
  if (n == 0) return;
  if (decryptor_ == nullptr) {
    bytes_.Resize(size_ + n);
    int got = archive_.Read(bytes_.Data() + size_, static_cast<int>(n));
    if (got > 0) size_ += static_cast<size_t>(got);
    bytes_.Resize(size_);
    return;
  }
  // Encrypted: bytes already decrypted beyond size are used first; the rest is
  // read in whole cipher blocks, continuing the CBC chain of this header.
  size_t ready = bytes_.Size() - size_;
  if (n > ready) {
    size_t shortfall = n - ready;
    shortfall = (shortfall + kHeaderCipherBlock - 1) & ~(kHeaderCipherBlock - 1);
    size_t old = bytes_.Size();
    bytes_.Resize(old + shortfall);
    int got = archive_.Read(bytes_.Data() + old, static_cast<int>(shortfall));
    if (got <= 0) {
      bytes_.Resize(old);
      return;
    }
    // A short read leaves zeros in the tail; they are decrypted like the rest.
    decryptor_->DecryptInPlace(bytes_.Data() + old, shortfall);
  }
  size_ += n;
}

uint8_t HeaderBuffer::GetByte() {
  if (!Has(1)) return 0;
  return bytes_[position_++];
}

uint16_t HeaderBuffer::Get16() {
  if (!Has(2)) return 0;
  uint16_t value = LoadLe16(bytes_.Data() + position_);
  position_ += 2;
  return value;
}

uint32_t HeaderBuffer::Get32() {
  if (!Has(4)) return 0;
  uint32_t value = LoadLe32(bytes_.Data() + position_);
  position_ += 4;
  return value;
}

void HeaderBuffer::GetBytes(void* destination, size_t n) {
  if (n == 0) return;
  if (!Has(n)) {
    FillBytes(destination, 0, n);
    return;
  }
  CopyBytes(destination, bytes_.Data() + position_, n);
  position_ += n;
}

uint32_t HeaderBuffer::Crc(bool partial) const {
  size_t end = partial ? position_ : size_;
  if (size_ < 3 || end < 2) return 0xFFFFFFFFu;
  return Crc32Update(0xFFFFFFFFu, bytes_.Data() + 2, end - 2);
}

// The bytes of one block header while ReadBlock parses it. Reads from the
// archive as the parser asks for more; values beyond the bytes actually present
// read as zero, so a short or damaged header never reads past its buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/byte_array.hpp"

class FileHandle;
class HeaderDecryptor;

class HeaderBuffer {
 public:
  // decryptor: null for plain headers.
  HeaderBuffer(FileHandle& archive, HeaderDecryptor* decryptor)
      : archive_(archive), decryptor_(decryptor) {}

  // Reads n more header bytes (decrypting whole 16-byte blocks when encrypted).
  void Fill(size_t n);
  uint8_t GetByte();
  uint16_t Get16();
  uint32_t Get32();
  // Copies n bytes, or zero-fills destination when they are not all present.
  void GetBytes(void* destination, size_t n);
  // CRC-32 update (start 0xFFFFFFFF) from byte 2 up to the parse position
  // (partial) or up to Size; 0xFFFFFFFF when fewer than 3 bytes are present.
  uint32_t Crc(bool partial) const;

  size_t Size() const { return size_; }
  size_t Position() const { return position_; }
  // Bytes decrypted beyond Size (the padding of an encrypted header).
  size_t Padding() const { return bytes_.Size() - size_; }
  const uint8_t* Data() const { return bytes_.Data(); }

 private:
  bool Has(size_t n) const { return position_ + n <= size_; }

  FileHandle& archive_;
  HeaderDecryptor* decryptor_;
  ByteArray bytes_;
  size_t size_ = 0;
  size_t position_ = 0;
};

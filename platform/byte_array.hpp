// A growable byte buffer for header bytes, comment text and service data. A
// failed allocation is the fatal memory error.
#pragma once
#include <cstddef>
#include <cstdint>

class ByteArray {
 public:
  ByteArray() = default;
  explicit ByteArray(size_t size) { Resize(size); }
  ~ByteArray();
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;
  ByteArray(ByteArray&& other) noexcept;
  ByteArray& operator=(ByteArray&& other) noexcept;

  // Sets the size, keeping the first bytes; new bytes are zero.
  void Resize(size_t size);
  void Reserve(size_t capacity);
  void Append(const void* data, size_t size);
  void Clear() { size_ = 0; }
  // Overwrites the whole capacity with zeros (buffers that held secrets).
  void Wipe();
  void Free();

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

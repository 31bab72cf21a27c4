// ByteArray: a growable byte buffer on the process heap. Growth at least
// doubles the capacity, so repeated appends cost amortised constant time.
#include "platform/byte_array.hpp"

#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"

ByteArray::~ByteArray() {
  Free();
}

ByteArray::ByteArray(ByteArray&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
  // Without this guard, a self-move would free the buffer it is about to take.
  if (this != &other) {
    Free();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

void ByteArray::Reserve(size_t capacity) {
  // Reserve never shrinks. The reallocation keeps the existing bytes, and a failure is the fatal
  // memory error.
  if (capacity <= capacity_) return;
  void* block = ReallocateMemory(data_, capacity);
  if (block == nullptr) ErrorReporter::MemoryError();
  data_ = static_cast<uint8_t*>(block);
  capacity_ = capacity;
}

void ByteArray::Resize(size_t size) {
  if (size > capacity_) {
    // Capacity at least doubles and is at least the size asked for, with a minimum of 16: from 0,
    // Resize(3) reserves 16; from 16, Resize(20) reserves 32.
    size_t grown = capacity_ * 2;
    if (grown < size) grown = size;
    if (grown < 16) grown = 16;
    Reserve(grown);
  }
  // Shrinking keeps the capacity; only the bytes gained are zeroed.
  if (size > size_) FillBytes(data_ + size_, 0, size - size_);
  size_ = size;
}

void ByteArray::Append(const void* data, size_t size) {
  if (size == 0) return;
  const size_t old = size_;
  // The size is refused when size_ + size would wrap.
  if (size > static_cast<size_t>(-1) - old) ErrorReporter::MemoryError();
  // The source may lie in this buffer, which Resize can move.
  const uint8_t* source = static_cast<const uint8_t*>(data);
  const bool inside = data_ != nullptr && source >= data_ && source < data_ + capacity_;
  // The source is kept as an offset, because Resize may move the buffer that holds it.
  const size_t offset = inside ? static_cast<size_t>(source - data_) : 0;
  Resize(old + size);
  MoveBytes(data_ + old, inside ? data_ + offset : source, size);
}

void ByteArray::Wipe() {
  if (data_ != nullptr) {
    volatile uint8_t* p = data_;
    // The whole capacity is cleared, not only the size. The volatile stores keep the compiler from
    // dropping the writes.
    for (size_t i = 0; i < capacity_; i++) p[i] = 0;
  }
}

void ByteArray::Free() {
  FreeMemory(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

// Zero-filled arrays for the encoders' large tables and windows. They come
// from calloc, which takes fresh pages from the system without writing them:
// only the parts an encoder touches cost anything, so packing a few small
// files does not first clear tens of MiB.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "platform/error_reporter.hpp"

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;

template <typename T>
ZeroedArray<T> MakeZeroedArray(size_t count) {
  static_assert(std::is_trivial<T>::value, "zero bytes must make valid values");
  void* memory = std::calloc(count == 0 ? 1 : count, sizeof(T));
  if (memory == nullptr) ErrorReporter::MemoryError();
  return ZeroedArray<T>(static_cast<T*>(memory));
}

// The process heap on POSIX: the C allocator.
#include <cstdlib>

#include "platform/heap.hpp"

void* AllocateMemory(size_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

void* ReallocateMemory(void* block, size_t size) {
  return std::realloc(block, size == 0 ? 1 : size);
}

void FreeMemory(void* block) {
  std::free(block);
}

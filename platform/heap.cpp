// The allocation whose failure is the fatal memory error.
#include "platform/heap.hpp"

#include "platform/error_reporter.hpp"

void* AllocateOrStop(size_t size) {
  void* block = AllocateMemory(size);
  if (block == nullptr) ErrorReporter::MemoryError();
  return block;
}

void* AllocateLargeOrStop(size_t size) {
  void* block = AllocateLargeBlock(size);
  if (block == nullptr) ErrorReporter::MemoryError();
  return block;
}

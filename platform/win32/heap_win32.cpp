// The process heap on Windows.
#include <windows.h>

#include "platform/heap.hpp"

void* AllocateMemory(size_t size) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void* ReallocateMemory(void* block, size_t size) {
  if (block == nullptr) return HeapAlloc(GetProcessHeap(), 0, size);
  return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

void FreeMemory(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

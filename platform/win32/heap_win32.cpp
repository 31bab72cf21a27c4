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

// Large pages need a privilege that installers do not hold; whole committed
// pages from the system are still better than the heap for these sizes.
void* AllocateLargeBlock(size_t size) {
  return VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeLargeBlock(void* block, size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

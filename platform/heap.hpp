// The process heap. Every allocation of module code goes through here.
#pragma once
#include <cstddef>

// nullptr when the heap is exhausted.
void* AllocateMemory(size_t size);
void* ReallocateMemory(void* block, size_t size);
void FreeMemory(void* block);
// As AllocateMemory; an exhausted heap is the fatal memory error.
void* AllocateOrStop(size_t size);

// Large working sets that are read at random (the PPM model's arena): taken
// straight from the system in whole pages, with large pages asked for where
// the system gives them without privileges (transparent huge pages on
// Linux), so that random access costs fewer address-translation misses.
// FreeLargeBlock needs the size that was asked for. nullptr when exhausted.
void* AllocateLargeBlock(size_t size);
void FreeLargeBlock(void* block, size_t size);
// As AllocateLargeBlock; exhaustion is the fatal memory error.
void* AllocateLargeOrStop(size_t size);

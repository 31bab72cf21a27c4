// The process heap. Every allocation of module code goes through here.
#pragma once
#include <cstddef>

// nullptr when the heap is exhausted.
void* AllocateMemory(size_t size);
void* ReallocateMemory(void* block, size_t size);
void FreeMemory(void* block);
// As AllocateMemory; an exhausted heap is the fatal memory error.
void* AllocateOrStop(size_t size);

// The process heap on POSIX: the C allocator; large blocks are mapped pages.
#include <sys/mman.h>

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

namespace {

// Where the system has transparent huge pages, a block of at least this size
// asks for them.
constexpr size_t kHugePageSize = size_t{2} << 20;

}  // namespace

void* AllocateLargeBlock(size_t size) {
  if (size == 0) size = 1;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only advice: without huge pages the block works the same.
  if (size >= kHugePageSize) madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeLargeBlock(void* block, size_t size) {
  if (block != nullptr) munmap(block, size == 0 ? 1 : size);
}

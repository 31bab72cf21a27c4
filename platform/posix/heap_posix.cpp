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

#if defined(__SANITIZE_ADDRESS__)
#define ZOF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOF_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ZOF_ADDRESS_SANITIZER

// Under AddressSanitizer large blocks come from the heap, so that an access
// past their end is reported instead of landing in the next mapping.
void* AllocateLargeBlock(size_t size) {
  return AllocateMemory(size);
}

void FreeLargeBlock(void* block, size_t) {
  FreeMemory(block);
}

#else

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

#endif

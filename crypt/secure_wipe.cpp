#include "crypt/secure_wipe.hpp"

#include <cstring>

void SecureWipe(void* data, size_t size) {
  if (data == nullptr || size == 0) return;
  memset(data, 0, size);
  // The empty statement claims to read the memory, so the stores above count
  // as used even when the object dies right after this call.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

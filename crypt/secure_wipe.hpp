// Overwrites memory that held a secret (password, key, hash state) with zeros
// in a way the compiler may not drop as a dead store.
#pragma once
#include <cstddef>

void SecureWipe(void* data, size_t size);

template <typename T>
inline void SecureWipeObject(T& object) {
  SecureWipe(&object, sizeof(object));
}

// SHA-1 for the key setup.
//
// The digest is the standard one. Without keepInput, every complete 64-byte
// block that Update takes directly from the caller's data is transformed where
// it lies and left holding the last sixteen words of its message schedule
// (W[64..79], native byte order); the key derivation of older archives depends
// on that. Bytes that pass through the context's buffer are never changed.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha1Context {
  uint32_t state[5];   // h0..h4
  uint32_t count[2];   // message bits so far, low word then high word
  uint8_t buffer[64];  // bytes of the current, incomplete block
};

class Sha1 {
 public:
  static void Init(Sha1Context& context);
  static void Update(Sha1Context& context, uint8_t* data, size_t size, bool keepInput);
  // Data that must not change: the same as keepInput = true.
  static void Update(Sha1Context& context, const uint8_t* data, size_t size);
  // Writes h0..h4 to digest and wipes the context.
  static void Final(Sha1Context& context, uint32_t digest[5], bool keepInput);
};

// The standard 20-byte form of h0..h4 (each word most significant byte first).
void Sha1DigestBytes(const uint32_t digest[5], uint8_t bytes[20]);

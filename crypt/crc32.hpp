// CRC-32 (reflected, polynomial 0xEDB88320) without the initial and final
// inversion: callers start with 0xFFFFFFFF and invert the result themselves, so
// that a checksum can be carried across calls.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// The whole checksum of one buffer (start 0xFFFFFFFF, inverted result).
inline uint32_t Crc32(const void* data, size_t size) {
  return ~Crc32Update(0xFFFFFFFFu, data, size);
}

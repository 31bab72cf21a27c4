// The individual CRC-32 implementations behind Crc32Update, for tests and
// benchmarks that compare them. All give the same result for the same input.
#pragma once
#include <cstddef>
#include <cstdint>

// One byte per step: the reference.
uint32_t Crc32UpdateBytewise(uint32_t crc, const void* data, size_t size);
// Sixteen bytes per step through sixteen tables.
uint32_t Crc32UpdateSliced(uint32_t crc, const void* data, size_t size);
// Carry-less multiplication folding; only when GetCpuFeatures().pclmul.
uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, size_t size);
// The table of the byte loop (entry i: the CRC step of byte i).
const uint32_t* Crc32Table();

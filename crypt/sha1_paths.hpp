// The SHA-1 compression function over consecutive 64-byte blocks, portable and
// with the SHA instructions. With writeBack, each block is left holding
// W[64..79] of its schedule as native 32-bit words; otherwise it is unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

void Sha1BlocksPortable(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack);
// Only when GetCpuFeatures().sha.
void Sha1BlocksShaNi(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack);
// Picks the path for this processor.
void Sha1Blocks(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack);

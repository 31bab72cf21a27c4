/*
 * Checks the CRC-32 table and the standard check value, then compares every update path with a
 * bit-at-a-time reference over many sizes, alignments and random splits. The paths are the public
 * entry, the bytewise one, the sliced one, and the carry-less multiply one when the CPU has it.
 * Update functions take and return the raw register: a full CRC starts from 0xFFFFFFFF and is
 * complemented at the end, which is what Crc32 is checked to match.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypt/cpu_features.hpp"
#include "crypt/crc32.hpp"
#include "crypt/crc32_paths.hpp"

namespace {

// The byte loop written out from the definition, independent of the tables.
uint32_t BitwiseCrc(uint32_t crc, const uint8_t* p, size_t size) {
  // 0xEDB88320 is the reflected CRC-32 polynomial. Each byte is xored into the low bits and
  // shifted out one bit at a time, with no complement, matching the raw-register update functions.
  for (size_t i = 0; i < size; i++) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

using CrcFunction = uint32_t (*)(uint32_t, const void*, size_t);

struct Path {
  const char* name;
  CrcFunction update;
  bool available;
};

// The clmul entry is always listed but is flagged unavailable without pclmul, and every loop skips
// entries whose flag is false.
std::vector<Path> Paths() {
  return {{"public", Crc32Update, true},
          {"bytewise", Crc32UpdateBytewise, true},
          {"sliced", Crc32UpdateSliced, true},
          {"clmul", Crc32UpdateClmul, GetCpuFeatures().pclmul}};
}

TEST(Crc32, TableHasTheDefinedEntries) {
  const uint32_t* table = Crc32Table();
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x77073096u);
  EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(Crc32, CheckValueAndEmptyInput) {
  const char check[] = "123456789";
  EXPECT_EQ(Crc32(check, 9), 0xCBF43926u);
  for (const Path& path : Paths()) {
    if (!path.available) continue;
    SCOPED_TRACE(path.name);
    // Complementing at both ends turns the raw update into the check value of "123456789".
    EXPECT_EQ(~path.update(0xFFFFFFFFu, check, 9), 0xCBF43926u);
    for (uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
      // A zero length must return the start value unchanged, whether the pointer is null or real.
      EXPECT_EQ(path.update(start, nullptr, 0), start);
      EXPECT_EQ(path.update(start, check, 0), start);
    }
  }
}

// Every path, every start offset (alignment) and random split points give the
// result of the bit-by-bit definition.
TEST(Crc32, AnySplitAndAlignmentMatchesTheByteLoop) {
  std::mt19937 rng(20261212);
  // The 16 spare bytes let every offset from 0 to 15 read the largest size, 70000 bytes, without
  // running past the buffer.
  std::vector<uint8_t> buffer(70000 + 16);
  for (auto& b : buffer) b = static_cast<uint8_t>(rng());
  for (const Path& path : Paths()) {
    if (!path.available) continue;
    SCOPED_TRACE(path.name);
    for (size_t size : {size_t{1}, size_t{15}, size_t{16}, size_t{63}, size_t{64}, size_t{65},
                        size_t{127}, size_t{128}, size_t{200}, size_t{1000}, size_t{70000}}) {
      // Above 1000 bytes only offsets 0, 5, 10 and 15 are tried, to keep the run short.
      for (size_t offset = 0; offset < 16; offset += (size > 1000 ? 5 : 1)) {
        const uint8_t* p = buffer.data() + offset;
        const uint32_t start = static_cast<uint32_t>(rng());
        const uint32_t expected = BitwiseCrc(start, p, size);
        ASSERT_EQ(path.update(start, p, size), expected) << "size " << size << " offset " << offset;
        uint32_t crc = start;
        size_t done = 0;
        while (done < size) {
          // rng() % 300 can be 0, so empty pieces are mixed in. The min keeps the last piece from
          // running past size.
          size_t piece = std::min<size_t>(size - done, rng() % 300);
          crc = path.update(crc, p + done, piece);
          done += piece;
        }
        ASSERT_EQ(crc, expected) << "split, size " << size << " offset " << offset;
      }
    }
  }
}

}  // namespace

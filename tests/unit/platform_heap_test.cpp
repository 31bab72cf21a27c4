// Large blocks: every byte of the size asked for is usable (sizes that are
// not whole pages included), and blocks are given back with that size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/heap.hpp"

namespace {

TEST(LargeBlockTest, EveryByteOfTheSizeIsUsable) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{4097}, (size_t{16} << 20) + 12}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(AllocateLargeBlock(size));
    ASSERT_NE(block, nullptr);
    if (size != 0) {
      memset(block, 0xA5, size);
      block[0] = 0x5A;
      EXPECT_EQ(block[0], 0x5A);
      EXPECT_EQ(block[size - 1], size == 1 ? 0x5A : 0xA5);
    }
    FreeLargeBlock(block, size);
  }
  FreeLargeBlock(nullptr, 100);
}

TEST(LargeBlockTest, BlocksAreIndependent) {
  const size_t size = size_t{3} << 20;
  auto* a = static_cast<uint8_t*>(AllocateLargeOrStop(size));
  auto* b = static_cast<uint8_t*>(AllocateLargeOrStop(size));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  memset(a, 1, size);
  memset(b, 2, size);
  EXPECT_EQ(a[size - 1], 1);
  EXPECT_EQ(b[0], 2);
  FreeLargeBlock(a, size);
  // The other block is untouched by giving the first one back.
  EXPECT_EQ(b[size - 1], 2);
  FreeLargeBlock(b, size);
}

}  // namespace

// The PPM arena: layout, size classes, the rare allocation path, splitting,
// Expand and Shrink, and the merging of free blocks.
#include <gtest/gtest.h>

#include <vector>

#include "unpack/ppm_arena.hpp"

namespace {

constexpr uint32_t kUnit = PpmArena::kUnitSize;

class PpmArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(arena.Start(1));
    arena.Init();
    // The topmost unit, as the root context is in a model: it ends every
    // look-ahead of the merge.
    top = arena.TakeContextUnit();
    arena.At(top)[0] = 0;
  }
  std::vector<int> ListLengths() {
    std::vector<int> v;
    for (int c = 0; c < PpmArena::kClassCount; c++) v.push_back(arena.FreeListLength(c));
    return v;
  }
  std::vector<int> Lengths(std::initializer_list<std::pair<int, int>> classCounts) {
    std::vector<int> v(PpmArena::kClassCount, 0);
    for (auto [c, n] : classCounts) v[c] = n;
    return v;
  }
  // Uses up the untouched gap, so that allocations take the rare path.
  void ExhaustGap() {
    while (arena.LowUnit != arena.HighUnit) arena.TakeContextUnit();
  }
  PpmArena arena;
  uint32_t top = 0;
};

TEST(PpmArenaTables, SizeClasses) {
  const int units[38] = {1,  2,  3,  4,  6,   8,   10,  12,  15,  18,  21,  24, 28,
                         32, 36, 40, 44, 48,  52,  56,  60,  64,  68,  72,  76, 80,
                         84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128};
  for (int i = 0; i < 38; i++) EXPECT_EQ(PpmArena::UnitsOf[i], units[i]) << i;
  for (int k = 0; k < 128; k++) {
    int c = PpmArena::ClassOf[k];
    EXPECT_GE(PpmArena::UnitsOf[c], k + 1) << k;
    if (c > 0) {
      EXPECT_LT(PpmArena::UnitsOf[c - 1], k + 1) << k;
    }
  }
}

TEST_F(PpmArenaTest, LayoutOfOneMebibyte) {
  EXPECT_EQ(arena.End, 1048572u);
  EXPECT_EQ(arena.TextPos, 0u);
  EXPECT_EQ(arena.UnitAreaStart, 1048576u - 12 * 7 * (1048576 / 8 / 12));
  EXPECT_EQ(arena.TextLimit, arena.UnitAreaStart);
  EXPECT_EQ(top, 1048576u - kUnit);
  // State arrays are cut upward from the bottom of the units area.
  uint32_t a = arena.TakeUnits(3);
  uint32_t b = arena.TakeUnits(5);  // class of 6 units
  EXPECT_EQ(a, arena.UnitAreaStart);
  EXPECT_EQ(b, a + 3 * kUnit);
  EXPECT_EQ(arena.LowUnit, b + 6 * kUnit);
}

TEST_F(PpmArenaTest, MergedBlockOf301UnitsIsSplitIntoClasses) {
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 25; i++) blocks.push_back(arena.TakeUnits(12));
  blocks.push_back(arena.TakeUnits(1));
  uint32_t first = blocks[0];
  EXPECT_EQ(arena.LowUnit, first + 301 * kUnit);
  for (size_t i = 0; i < blocks.size(); i++) arena.FreeUnits(blocks[i], i < 25 ? 12 : 1);
  arena.GlueFreeBlocks();
  EXPECT_EQ(ListLengths(), Lengths({{37, 2}, {16, 1}, {0, 1}}));
  EXPECT_EQ(arena.FreeListHead(16), first + 256 * kUnit);
  EXPECT_EQ(arena.FreeListHead(0), first + 300 * kUnit);
  uint32_t a = arena.TakeUnits(128), b = arena.TakeUnits(128);
  EXPECT_TRUE((a == first && b == first + 128 * kUnit) || (b == first && a == first + 128 * kUnit));
}

// Neighbours whose unit counts reach 0x10000 together stay apart: a 1-unit
// block, 512 blocks of 128 units and a 2-unit block (65539 units in all) end
// up with their 1- and 2-unit tails in separate pieces.
TEST_F(PpmArenaTest, MergeStopsBelow0x10000Units) {
  uint32_t a = arena.TakeUnits(1);
  std::vector<uint32_t> big;
  for (int i = 0; i < 512; i++) big.push_back(arena.TakeUnits(128));
  uint32_t b = arena.TakeUnits(2);
  ASSERT_NE(b, 0u);
  ASSERT_EQ(b, a + (1 + 512 * 128) * kUnit);
  arena.FreeUnits(a, 1);
  for (auto it = big.rbegin(); it != big.rend(); ++it) arena.FreeUnits(*it, 128);
  arena.FreeUnits(b, 2);
  arena.GlueFreeBlocks();
  EXPECT_EQ(ListLengths(), Lengths({{37, 512}, {0, 1}, {1, 1}}));
}

// Free blocks are not merged with the untouched gap above them, whatever
// stale bytes it holds.
TEST_F(PpmArenaTest, MergeDoesNotReachIntoTheGap) {
  uint32_t a = arena.TakeUnits(4);
  uint8_t* gap = arena.At(arena.LowUnit);
  gap[0] = gap[1] = 0xFF;  // looks like a free-block stamp
  gap[2] = 4;
  gap[3] = 0;
  arena.FreeUnits(a, 4);
  arena.GlueFreeBlocks();
  EXPECT_EQ(ListLengths(), Lengths({{3, 1}}));
}

TEST_F(PpmArenaTest, RarePathMergesOnceThenTakesFromTheText) {
  ExhaustGap();
  EXPECT_EQ(arena.GlueCountdown, 0);
  uint32_t start = arena.UnitAreaStart;
  uint32_t a = arena.TakeUnits(1);
  EXPECT_EQ(a, start - kUnit);
  EXPECT_EQ(arena.UnitAreaStart, a);
  EXPECT_EQ(arena.TextLimit, a);
  EXPECT_EQ(arena.GlueCountdown, 254);  // merged once (255), then one text take

  // A free 1-unit block does not serve a 3-unit request (only larger classes
  // are split); the text area does.
  arena.FreeUnits(a, 1);
  uint32_t b = arena.TakeUnits(3);
  EXPECT_EQ(b, a - 3 * kUnit);
  EXPECT_EQ(arena.GlueCountdown, 253);
  EXPECT_EQ(arena.TakeUnits(1), a);  // the free list first

  // No room left in the text area: none.
  arena.TextPos = arena.TextLimit - 3 * kUnit;
  EXPECT_EQ(arena.TakeUnits(3), 0u);
  EXPECT_NE(arena.TakeUnits(2), 0u);
}

TEST_F(PpmArenaTest, RarePathSplitsALargerFreeBlock) {
  uint32_t big = arena.TakeUnits(128);
  ExhaustGap();
  arena.GlueCountdown = 1;  // no merge on this call
  arena.FreeUnits(big, 128);
  EXPECT_EQ(arena.TakeUnits(1), big);
  // 127 units remain: 124 (class 36) and 3 (class 2).
  EXPECT_EQ(ListLengths(), Lengths({{36, 1}, {2, 1}}));
  EXPECT_EQ(arena.FreeListHead(36), big + kUnit);
  EXPECT_EQ(arena.FreeListHead(2), big + 125 * kUnit);
}

TEST_F(PpmArenaTest, ExpandAndShrink) {
  uint32_t one = arena.TakeUnits(1);
  for (uint32_t i = 0; i < kUnit; i++) arena.At(one)[i] = static_cast<uint8_t>(i + 1);
  uint32_t two = arena.Expand(one, 1);
  ASSERT_NE(two, one);
  for (uint32_t i = 0; i < kUnit; i++) EXPECT_EQ(arena.At(two)[i], i + 1);
  EXPECT_EQ(arena.FreeListHead(0), one);

  // 5 -> 6 units stay in the class of 6.
  uint32_t five = arena.TakeUnits(5);
  EXPECT_EQ(arena.Expand(five, 5), five);

  // Shrinking 6 -> 1 units moves into the free 1-unit block.
  arena.At(five)[0] = 0xAB;
  EXPECT_EQ(arena.Shrink(five, 6, 1), one);
  EXPECT_EQ(arena.At(one)[0], 0xAB);
  EXPECT_EQ(arena.FreeListHead(4), five);

  // Without a free block of the target class the block is split in place:
  // 6 -> 1 leaves 4 (class 3) and 1 (class 0).
  uint32_t six = arena.TakeUnits(6);
  EXPECT_EQ(arena.Shrink(six, 6, 1), six);
  EXPECT_EQ(arena.FreeListHead(3), six + kUnit);
  EXPECT_EQ(arena.FreeListHead(0), six + 5 * kUnit);
}

}  // namespace

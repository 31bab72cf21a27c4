// HuffmanTable: the direct lookup must give exactly the result of the
// canonical limit search for every 16-bit input, for complete, incomplete,
// over-subscribed and empty length sets alike.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/huffman_table.hpp"

namespace {

// One lookup result: the decoded symbol and how many bits its code takes.
struct Decoded {
  uint32_t Symbol;
  uint32_t Length;
};

// The canonical decoding written out plainly: counts, limits, first indexes,
// sorted symbols, then the smallest length whose limit lies above the bits.
Decoded Reference(const std::vector<uint8_t>& lengths, uint32_t peek) {
  const int n = static_cast<int>(lengths.size());
  uint32_t count[16] = {};
  // Lengths count modulo 16, so 17 and 33 both count as 1. Length 0 is then cleared, so unused
  // symbols take no code space.
  for (uint8_t l : lengths) ++count[l & 15];
  count[0] = 0;
  uint32_t limit[16] = {}, first[16] = {};
  uint32_t acc = 0;
  for (int l = 1; l <= 15; ++l) {
    // `acc` is the code count at length l scaled so that limit[l] is the first 16-bit pattern past
    // every code of length <= l. For lengths {2,1,3,3}: l = 1 gives 2 << 14 = 0x8000, l = 2 gives
    // 6 << 13 = 0xC000, and l = 3 gives 0x10000, capped to 0xFFFF.
    acc = 2 * (acc + count[l]);
    limit[l] = std::min<uint32_t>(acc << (15 - l), 0xFFFF);
    // first[l] is the index, in the length-then-symbol sorted list, of the first symbol of length
    // l.
    first[l] = first[l - 1] + count[l - 1];
  }
  std::vector<uint32_t> symbols(n, 0);
  uint32_t next[16];
  for (int l = 0; l < 16; ++l) next[l] = first[l];
  for (int s = 0; s < n; ++s) {
    if (lengths[s] & 15) symbols[next[lengths[s] & 15]++] = s;
  }
  // Bit 0 is dropped, so two peeks that differ only in it decode alike. A pattern below no limit
  // up to length 14 gets length 15.
  uint32_t bits = peek & 0xFFFE;
  uint32_t l = 15;
  for (uint32_t k = 1; k <= 14; ++k) {
    if (bits < limit[k]) {
      l = k;
      break;
    }
  }
  // For example, peek 0xE000 with {2,1,3,3}: l = 3, index = first[3] + ((0xE000 - 0xC000) >> 13) =
  // 2 + 1 = 3, which is symbol 3.
  uint32_t index = first[l] + ((bits - limit[l - 1]) >> (16 - l));
  // Over-subscribed or empty sets can point past the symbol list; such indexes fall back to symbol
  // 0.
  if (index >= static_cast<uint32_t>(n)) index = 0;
  return {symbols[index], l};
}

// Compares the built table with Reference for all 65536 peeks, stopping at the first mismatch.
void ExpectSameAsReference(const std::vector<uint8_t>& lengths, const char* what) {
  HuffmanTable table;
  BuildTable(lengths.data(), static_cast<int>(lengths.size()), table);
  for (uint32_t peek = 0; peek < 0x10000; ++peek) {
    uint32_t length = 0;
    uint32_t symbol = table.Decode(peek, &length);
    Decoded want = Reference(lengths, peek);
    ASSERT_EQ(symbol, want.Symbol) << what << " bits " << std::hex << peek;
    ASSERT_EQ(length, want.Length) << what << " bits " << std::hex << peek;
  }
}

TEST(HuffmanTable, LookupMatchesTheCanonicalSearchForEveryInput) {
  std::vector<uint8_t> skewed(20, 0);
  for (int k = 0; k < 15; ++k) skewed[k] = static_cast<uint8_t>(k + 1);
  skewed[15] = 15;
  std::vector<uint8_t> flat299(299, 9);
  for (int k = 0; k < 213; ++k) flat299[k] = 8;
  std::vector<uint8_t> longCodes(60, 0);  // 2^-1 + ... complete with 11..15-bit codes
  for (int k = 0; k < 10; ++k) longCodes[k] = static_cast<uint8_t>(k + 1);
  for (int k = 10; k < 42; ++k) longCodes[k] = 15;  // 32 codes of 15 bits fill the last 2^-10
  std::vector<uint8_t> single(17, 0);
  single[16] = 1;  // incomplete: one code of one bit
  std::vector<uint8_t> oversubscribed(28, 0);
  oversubscribed[3] = oversubscribed[7] = oversubscribed[20] = 1;
  std::vector<uint8_t> manyShort(299, 2);  // heavily over-subscribed
  std::vector<uint8_t> mod16(20, 0);
  mod16[0] = 17;  // taken modulo 16: length 1
  mod16[5] = 33;  // length 1
  std::vector<uint8_t> empty(299, 0);

  struct Case {
    const char* Name;
    const std::vector<uint8_t>* Lengths;
  };
  for (const Case& c :
       {Case{"skewed", &skewed}, Case{"flat299", &flat299}, Case{"long codes", &longCodes},
        Case{"single", &single}, Case{"oversubscribed", &oversubscribed},
        Case{"many short", &manyShort}, Case{"modulo 16", &mod16}, Case{"empty", &empty}}) {
    ExpectSameAsReference(*c.Lengths, c.Name);
  }
  std::mt19937 rng(1);
  for (int round = 0; round < 12; ++round) {
    std::vector<uint8_t> random(round % 2 ? 60 : 299);
    // About a third of the lengths are 0; the rest are 0..15, so complete, incomplete and
    // over-subscribed sets all turn up.
    for (uint8_t& l : random) l = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng() % 16);
    ExpectSameAsReference(random, "random");
  }
}

// With no codes all limits are 0, so Reference picks length 15 and index 0. Each decode therefore
// returns symbol 0 and advances exactly 15 bits.
TEST(HuffmanTable, EmptyTableConsumesFifteenBitsForSymbolZero) {
  std::vector<uint8_t> empty(299, 0);
  HuffmanTable table;
  BuildTable(empty.data(), 299, table);
  const uint8_t data[8] = {0xFF, 0x00, 0x5A, 0xA5, 0x12, 0x34, 0x56, 0x78};
  MemoryDecoderIo io({data, data + sizeof(data)});
  BitReader reader(&io);
  ASSERT_TRUE(reader.Refill());
  EXPECT_EQ(DecodeSymbol(reader, table), 0u);
  EXPECT_EQ(reader.BytePos * 8 + reader.BitPos, 15);
  EXPECT_EQ(DecodeSymbol(reader, table), 0u);
  EXPECT_EQ(reader.BytePos * 8 + reader.BitPos, 30);
}

TEST(HuffmanTable, CanonicalOrderByLengthThenSymbol) {
  // Lengths: A=2 B=1 C=3 D=3 -> B=0, A=10, C=110, D=111.
  const uint8_t lengths[4] = {2, 1, 3, 3};
  HuffmanTable table;
  BuildTable(lengths, 4, table);
  struct Case {
    uint32_t Peek;
    uint32_t Symbol;
    uint32_t Length;
  };
  // The limits are 0x8000 and 0xC000 (see Reference): peeks below 0x8000 give B, below 0xC000 give
  // A, and the rest split at 0xE000 between C and D.
  for (const Case& c :
       {Case{0x0000, 1, 1}, Case{0x7FFF, 1, 1}, Case{0x8000, 0, 2}, Case{0xBFFF, 0, 2},
        Case{0xC000, 2, 3}, Case{0xE000, 3, 3}, Case{0xFFFF, 3, 3}}) {
    uint32_t length = 0;
    EXPECT_EQ(table.Decode(c.Peek, &length), c.Symbol) << std::hex << c.Peek;
    EXPECT_EQ(length, c.Length) << std::hex << c.Peek;
  }
}

}  // namespace

// BitReader: MSB-first reading, refills through the DecoderIo (sizes, moves,
// failures, data arriving in pieces) and byte reading at the buffer end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/bit_reader.hpp"

namespace {

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  return data;
}

TEST(BitReader, ReadsMostSignificantBitFirst) {
  const uint8_t data[] = {0xA5, 0x3C, 0xF0, 0x0F, 0x81};
  MemoryDecoderIo io({data, data + sizeof(data)});
  BitReader reader(&io);
  ASSERT_TRUE(reader.Refill());
  EXPECT_EQ(reader.Peek16(), 0xA53Cu);
  EXPECT_EQ(reader.ReadBits(1), 1u);
  EXPECT_EQ(reader.ReadBits(3), 2u);  // 010
  EXPECT_EQ(reader.Peek16(), 0x53CFu);
  EXPECT_EQ(reader.ReadBits(12), 0x53Cu);
  EXPECT_EQ(reader.BytePos, 2);
  EXPECT_EQ(reader.BitPos, 0);
  reader.Skip(3);
  reader.AlignToByte();
  EXPECT_EQ(reader.BytePos, 3);
  EXPECT_EQ(reader.BitPos, 0);
  reader.AlignToByte();  // already aligned: no move
  EXPECT_EQ(reader.BytePos, 3);
  EXPECT_EQ(reader.ReadBits(16), 0x0F81u);
  // Past the data the reader sees zeros.
  EXPECT_EQ(reader.ReadBits(16), 0u);
}

TEST(BitReader, RefillFillsTheBufferInAlignedRequestsWhateverThePieceSize) {
  std::vector<uint8_t> data = Counting(100000);
  for (int piece : {1 << 30, 1, 5, 4096}) {
    MemoryDecoderIo io(data, piece);
    BitReader reader(&io);
    reader.Restart();
    ASSERT_TRUE(reader.Refill());
    // Requests are multiples of 16, so up to 15 bytes may stay free.
    EXPECT_GE(reader.Filled, BitReader::kBufferSize - 15);
    EXPECT_EQ(reader.Border, reader.Filled - 30);
    // Consume past the move threshold: the unread rest moves to the front.
    reader.BytePos = 20000;
    reader.BitPos = 3;
    ASSERT_TRUE(reader.Refill());
    EXPECT_EQ(reader.BytePos, 0);
    EXPECT_EQ(reader.BitPos, 3);
    EXPECT_GE(reader.Filled, BitReader::kBufferSize - 15);
    EXPECT_TRUE(std::equal(reader.Buffer, reader.Buffer + reader.Filled, data.begin() + 20000));
    EXPECT_TRUE(io.RequestsAligned) << piece;
  }
}

TEST(BitReader, EndOfDataIsNotAFailureUntilTheReaderRunsPastIt) {
  std::vector<uint8_t> data = Counting(100);
  MemoryDecoderIo io(data);
  BitReader reader(&io);
  reader.Restart();
  ASSERT_TRUE(reader.Refill());
  EXPECT_EQ(reader.Filled, 100);
  EXPECT_EQ(reader.Border, 70);
  reader.BytePos = 100;
  EXPECT_TRUE(reader.Refill());
  reader.BytePos = 101;
  EXPECT_FALSE(reader.Refill());
}

TEST(BitReader, ReadErrorFailsTheRefill) {
  MemoryDecoderIo io(Counting(100));
  io.FailReads = true;
  BitReader reader(&io);
  reader.Restart();
  EXPECT_FALSE(reader.Refill());
}

TEST(BitReader, NextByteRefillsNearTheEndAndNeverLeavesTheBuffer) {
  std::vector<uint8_t> data = Counting(40000);
  MemoryDecoderIo io(data);
  BitReader reader(&io);
  reader.Restart();
  ASSERT_TRUE(reader.Refill());
  size_t consumed = 0;
  for (; consumed < 40000; ++consumed) {
    ASSERT_EQ(reader.NextByte(), data[consumed]) << consumed;
  }
  // Past the data: zeros from the padding, then the buffer end is a hard stop
  // that leaves BytePos beyond Filled so the next border check fails.
  for (int i = 0; i < 40000; ++i) reader.NextByte();
  EXPECT_EQ(reader.NextByte(), 0);
  EXPECT_GT(reader.BytePos, reader.Filled);
  EXPECT_FALSE(reader.Refill());
}

}  // namespace

// The PPM decoder on its own: the reference vectors, the block header and
// damaged data.
#include <gtest/gtest.h>

#include <random>

#include "tests/unit/ppm_test_support.hpp"

namespace {

struct VectorCase {
  const char* Name;
  int Restarts;
};

class PpmVectorTest : public ::testing::TestWithParam<VectorCase> {};

TEST_P(PpmVectorTest, DecodesExactly) {
  std::vector<uint8_t> stream = ReadFileBytes(VectorPath(std::string(GetParam().Name) + ".stream"));
  std::vector<uint8_t> expected = ReadFileBytes(VectorPath(std::string(GetParam().Name) + ".out"));
  ASSERT_FALSE(stream.empty());
  PpmStandaloneReader reader;
  std::vector<uint8_t> out;
  ASSERT_TRUE(reader.Decode(stream, &out));
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
  EXPECT_EQ(reader.Decoder.Model.RestartCount, GetParam().Restarts);
}

INSTANTIATE_TEST_SUITE_P(Vectors, PpmVectorTest,
                         ::testing::Values(VectorCase{"ppm-order6", 0},
                                           VectorCase{"ppm-restart", 3}),
                         [](const auto& param) {
                           std::string n = param.param.Name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

#if ZOF_PPM_FAST
// Where the processor allows, the 64-bit model sums masked contexts 8 states
// at a time; the list of unmasked states it falls back to decodes the same.
TEST(PpmModel, DecodesVectorsWithoutWideScans) {
  for (const char* name : {"ppm-order6", "ppm-restart"}) {
    std::vector<uint8_t> stream = ReadFileBytes(VectorPath(std::string(name) + ".stream"));
    std::vector<uint8_t> expected = ReadFileBytes(VectorPath(std::string(name) + ".out"));
    PpmStandaloneReader reader;
    reader.Decoder.Model.UseAvx2 = false;
    std::vector<uint8_t> out;
    ASSERT_TRUE(reader.Decode(stream, &out)) << name;
    EXPECT_TRUE(out == expected) << name;
  }
}
#endif

// The mask stamp wraps from 255 to 0 after many masked decodes; the mask is
// cleared then, so decoding stays exact across the wrap.
TEST(PpmModel, MaskStampWrapsAndDecodingStaysExact) {
  std::vector<uint8_t> stream = ReadFileBytes(VectorPath("ppm-order6.stream"));
  std::vector<uint8_t> expected = ReadFileBytes(VectorPath("ppm-order6.out"));
  PpmDecoder<MemoryByteInput> decoder;
  MemoryByteInput in{stream.data(), stream.data() + stream.size()};
  int escape = 2;
  ASSERT_TRUE(decoder.StartBlock(&in, &escape));
  int wraps = 0;
  uint8_t previous = decoder.Model.MaskStamp;
  for (size_t i = 0; i < expected.size(); i++) {
    ASSERT_EQ(decoder.DecodeChar(), expected[i]) << "at " << i;
    uint8_t stamp = decoder.Model.MaskStamp;
    if (stamp < previous) {
      wraps++;
      EXPECT_EQ(stamp, 1);
    }
    EXPECT_NE(stamp, 0);
    previous = stamp;
  }
  EXPECT_GE(wraps, 1);
}

TEST(PpmModel, OrderCodes) {
  const int expected[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                            19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52, 55, 58, 61, 64};
  for (int code = 0; code < 32; code++) EXPECT_EQ(ppm::OrderFromCode(code), expected[code]);
}

// Header bytes followed by enough bytes for the range decoder.
std::vector<uint8_t> Header(std::initializer_list<uint8_t> bytes) {
  std::vector<uint8_t> v(bytes);
  v.insert(v.end(), 8, 0);
  return v;
}

bool Start(PpmDecoder<MemoryByteInput>& decoder, const std::vector<uint8_t>& bytes, int* escape,
           size_t* consumed = nullptr) {
  MemoryByteInput in{bytes.data(), bytes.data() + bytes.size()};
  bool ok = decoder.StartBlock(&in, escape);
  if (consumed) *consumed = static_cast<size_t>(in.Pos - bytes.data());
  return ok;
}

TEST(PpmBlockHeader, ResetFlagsEscapeAndMemory) {
  PpmDecoder<MemoryByteInput> decoder;
  int escape = 2;
  // Continuation without any model fails.
  EXPECT_FALSE(Start(decoder, Header({0x80}), &escape));
  // Order code 0 (order 1) fails and frees the memory.
  EXPECT_FALSE(Start(decoder, Header({0xA0, 0x00}), &escape));
  EXPECT_FALSE(decoder.Model.Arena.HasMemory());

  size_t consumed = 0;
  ASSERT_TRUE(Start(decoder, Header({0xE5, 0x00, 0x2A}), &escape, &consumed));
  EXPECT_EQ(escape, 0x2A);
  EXPECT_EQ(consumed, 3u + 4u);
  EXPECT_EQ(decoder.Model.ModelOrder, 6);
  EXPECT_EQ(decoder.Model.Arena.SizeBytes(), 1u << 20);

  // The same size keeps the block; a continuation keeps model and escape.
  const uint8_t* base = decoder.Model.Arena.At(0);
  ASSERT_TRUE(Start(decoder, Header({0xBF, 0x00}), &escape));
  EXPECT_EQ(decoder.Model.Arena.At(0), base);
  EXPECT_EQ(decoder.Model.ModelOrder, 64);
  ASSERT_TRUE(Start(decoder, Header({0x80}), &escape, &consumed));
  EXPECT_EQ(consumed, 1u + 4u);
  EXPECT_EQ(escape, 0x2A);
  EXPECT_EQ(decoder.Model.ModelOrder, 64);

  // Memory byte 255 is 256 MiB; a different size reallocates.
  ASSERT_TRUE(Start(decoder, Header({0xA1, 0xFF}), &escape));
  EXPECT_EQ(decoder.Model.Arena.SizeBytes(), 256u << 20);
  EXPECT_EQ(decoder.Model.ModelOrder, 2);

  decoder.Reset();
  EXPECT_EQ(decoder.Model.Arena.SizeBytes(), 1u << 20);
  EXPECT_EQ(decoder.Model.ModelOrder, 2);
  EXPECT_TRUE(decoder.Model.HasModel());
}

// Arbitrary bytes after a valid header: the decoder either produces characters
// or reports -1, and after Reset a continuation block works again.
TEST(PpmModel, DamagedDataFailsCleanly) {
  std::mt19937 rng(7);
  int failures = 0;
  for (int round = 0; round < 40; round++) {
    std::vector<uint8_t> bytes = {0xA5, 0x00};
    for (int i = 0; i < 4000; i++) bytes.push_back(static_cast<uint8_t>(rng()));
    PpmDecoder<MemoryByteInput> decoder;
    MemoryByteInput in{bytes.data(), bytes.data() + bytes.size()};
    int escape = 2;
    ASSERT_TRUE(decoder.StartBlock(&in, &escape));
    for (int i = 0; i < 20000; i++) {
      int c = decoder.DecodeChar();
      ASSERT_GE(c, -1);
      ASSERT_LE(c, 255);
      if (c < 0) {
        failures++;
        decoder.Reset();
        std::vector<uint8_t> next = Header({0x80});
        ASSERT_TRUE(Start(decoder, next, &escape));
        break;
      }
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace

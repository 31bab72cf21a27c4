// The PPM encoder: byte-exact against the reference vectors, and round trips
// through the decoder over text, binary and random data, model orders and
// arena sizes (1 MiB forces restarts), solid blocks, escapes and copies.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pack/ppm_encoder.hpp"
#include "tests/unit/ppm_test_support.hpp"

namespace {

// Codes all of data as one block with a fresh encoder, so each call starts from an empty model.
std::vector<uint8_t> EncodeWhole(const std::vector<uint8_t>& data, int order, int mem,
                                 int* restarts = nullptr) {
  PpmEncoder encoder;
  std::vector<uint8_t> out;
  PpmBlockOptions options;
  options.Order = order;
  options.MemoryMiB = mem;
  // The result is only checked with EXPECT, so a refused block still returns whatever out holds
  // and the caller's own comparison fails as well.
  EXPECT_TRUE(encoder.EncodeBlock(&out, data.data(), data.size(), options, true));
  // restarts is optional; a null pointer skips the report.
  if (restarts) *restarts = encoder.RestartCount();
  return out;
}

// The reference streams are one block each, so our encoder must write them
// byte for byte.
TEST(PpmEncoder, ReproducesReferenceStreams) {
  struct Case {
    const char* Name;
    int Order;
  } cases[] = {{"ppm-order6", 6}, {"ppm-restart", 64}};
  // The .out file is the input that gets encoded, and the .stream file is the stream that must
  // come out of it.
  for (const Case& c : cases) {
    std::vector<uint8_t> data = ReadFileBytes(VectorPath(std::string(c.Name) + ".out"));
    std::vector<uint8_t> stream = ReadFileBytes(VectorPath(std::string(c.Name) + ".stream"));
    int restarts = 0;
    // Both vectors are coded with a 1 MiB arena. With that arena, order 64 must restart the model
    // exactly three times and order 6 never.
    std::vector<uint8_t> out = EncodeWhole(data, c.Order, 1, &restarts);
    EXPECT_TRUE(out == stream) << c.Name << ": " << out.size() << " vs " << stream.size();
    EXPECT_EQ(restarts, c.Order == 64 ? 3 : 0) << c.Name;
  }
}

struct RoundTripCase {
  const char* Kind;
  int Order;
  int MemoryMiB;
  size_t Size;
};

class PpmRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PpmRoundTrip, DecodesWhatWasEncoded) {
  const RoundTripCase& c = GetParam();
  std::string kind = c.Kind;
  // Any kind other than text or binary falls to random. The fixed seeds make every run produce the
  // same input.
  std::vector<uint8_t> data = kind == "text"     ? MakeText(c.Size, 1)
                              : kind == "binary" ? MakeBinary(c.Size, 2)
                                                 : MakeRandom(c.Size, 3);
  int restarts = 0;
  std::vector<uint8_t> stream = EncodeWhole(data, c.Order, c.MemoryMiB, &restarts);
  PpmStandaloneReader reader;
  std::vector<uint8_t> out;
  ASSERT_TRUE(reader.Decode(stream, &out));
  ASSERT_EQ(out.size(), data.size());
  EXPECT_TRUE(out == data);
  // The decoder's model must restart as many times as the encoder reported.
  EXPECT_EQ(reader.Decoder.Model.RestartCount, restarts);
  // Restarts are required only with a 1 MiB arena, at least 1,000,000 bytes, and either binary
  // data or order 16 and up. For example, text at order 6 in 1 MiB need not restart.
  if (c.MemoryMiB == 1 && c.Size >= 1000000 && (kind == "binary" || c.Order >= 16)) {
    EXPECT_GT(restarts, 0);
  }
  if (kind == "text") {
    EXPECT_LT(stream.size(), data.size() / 3);
  }
  if (kind == "random") {
    // Random data may grow by under 5%: for 300000 bytes, the stream must stay below 315000.
    EXPECT_LT(stream.size(), data.size() + data.size() / 20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PpmRoundTrip,
    ::testing::Values(
        RoundTripCase{"text", 2, 1, 1200000}, RoundTripCase{"text", 6, 1, 1200000},
        RoundTripCase{"text", 16, 1, 1200000}, RoundTripCase{"text", 64, 1, 1200000},
        RoundTripCase{"text", 6, 16, 600000}, RoundTripCase{"text", 64, 256, 200000},
        RoundTripCase{"binary", 2, 1, 1200000}, RoundTripCase{"binary", 6, 1, 1200000},
        RoundTripCase{"binary", 16, 4, 600000}, RoundTripCase{"binary", 64, 1, 1200000},
        RoundTripCase{"random", 2, 1, 300000}, RoundTripCase{"random", 6, 1, 300000},
        RoundTripCase{"random", 16, 8, 300000}, RoundTripCase{"random", 64, 1, 300000}),
    [](const auto& param) {
      return std::string(param.param.Kind) + "_order" + std::to_string(param.param.Order) + "_mem" +
             std::to_string(param.param.MemoryMiB);
    });

// Several blocks of one entry continue the model; the escape byte changes in
// the middle; bytes equal to either escape, copies and a reset block mix in.
TEST(PpmEncoder, SolidBlocksEscapesAndCopies) {
  std::vector<uint8_t> text = MakeText(50000, 9);
  std::vector<uint8_t> binary = MakeBinary(50000, 10);
  PpmEncoder encoder;
  std::vector<uint8_t> stream, expected;
  PpmBlockOptions options;
  options.Order = 8;
  options.MemoryMiB = 2;

  ASSERT_TRUE(encoder.StartBlock(&stream, options));
  encoder.EncodeBytes(text.data(), 20000);
  expected.insert(expected.end(), text.begin(), text.begin() + 20000);
  // escape + 5 and escape + 4 at their length limits.
  ASSERT_TRUE(encoder.EncodeMatch(1, 4));
  ASSERT_TRUE(encoder.EncodeMatch(1, 259));
  ASSERT_TRUE(encoder.EncodeMatch(1234, 287));
  ASSERT_TRUE(encoder.EncodeMatch(2, 32));
  // These pairs fall outside the accepted ranges: length 3 at distance 1, length 288, and length
  // 31 at distance 5. None of them is added to expected.
  EXPECT_FALSE(encoder.EncodeMatch(1, 3));
  EXPECT_FALSE(encoder.EncodeMatch(2, 288));
  EXPECT_FALSE(encoder.EncodeMatch(5, 31));
  for (auto [distance, length] :
       {std::pair<uint32_t, uint32_t>{1, 4}, {1, 259}, {1234, 287}, {2, 32}}) {
    // Bytes are appended one at a time because a short distance overlaps the copy itself. For
    // example, distance 1 and length 4 repeats the last byte four times.
    for (uint32_t i = 0; i < length; i++) expected.push_back(expected[expected.size() - distance]);
  }
  encoder.EndBlock();

  // Continuation with a new escape byte; both old and new escape bytes occur.
  options.NewEscape = 'e';
  ASSERT_TRUE(encoder.StartBlock(&stream, options));
  // The flag byte sits second to last because the new escape byte follows it.
  EXPECT_EQ(stream[stream.size() - 2], 0xC0);  // no reset, new escape
  encoder.EncodeBytes(binary.data(), binary.size());
  // The text goes on from byte 20000, so expected keeps the source order.
  encoder.EncodeBytes(text.data() + 20000, 30000);
  expected.insert(expected.end(), binary.begin(), binary.end());
  expected.insert(expected.end(), text.begin() + 20000, text.end());
  encoder.EndBlock();

  // A reset block with another order and memory size.
  options.NewEscape = -1;
  options.Reset = true;
  options.Order = 3;
  options.MemoryMiB = 1;
  // The reset block switches to order 3 and a 1 MiB arena, which is the order the decoder is
  // checked for at the end.
  ASSERT_TRUE(encoder.EncodeBlock(&stream, text.data(), 10000, options, true));
  expected.insert(expected.end(), text.begin(), text.begin() + 10000);

  PpmStandaloneReader reader;
  std::vector<uint8_t> out;
  ASSERT_TRUE(reader.Decode(stream, &out));
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
  EXPECT_EQ(reader.Escape, 'e');
  EXPECT_EQ(reader.Decoder.Model.ModelOrder, 3);
}

TEST(PpmEncoder, RejectsHeadersItCannotWrite) {
  PpmEncoder encoder;
  std::vector<uint8_t> out;
  PpmBlockOptions options;
  // Orders 1, 17 and 65 cannot go into a header.
  for (int order : {1, 17, 65}) {
    options.Order = order;
    EXPECT_FALSE(encoder.StartBlock(&out, options)) << order;
  }
  options.Order = 6;
  options.MemoryMiB = 257;
  EXPECT_FALSE(encoder.StartBlock(&out, options));
  // A refused StartBlock writes nothing to out.
  EXPECT_TRUE(out.empty());
  // NearestOrder maps an order that cannot be written to one that can: 18 gives 16, 21 gives 19,
  // and 100 gives 64.
  EXPECT_EQ(PpmEncoder::NearestOrder(18), 16);
  EXPECT_EQ(PpmEncoder::NearestOrder(21), 19);
  EXPECT_EQ(PpmEncoder::NearestOrder(100), 64);
}

}  // namespace

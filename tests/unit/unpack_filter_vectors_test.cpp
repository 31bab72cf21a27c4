// The reference filter streams (a program of the filter machine run twice from
// one slot; the x86 standard program) decode to their reference output exactly,
// whatever the sizes in which the packed data arrives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

std::vector<uint8_t> ReadVectorFile(const std::string& name) {
  std::ifstream file(std::string(ZOF_SOURCE_DIR) + "/tests/vectors/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

class FilterVectorTest : public testing::TestWithParam<const char*> {};

TEST_P(FilterVectorTest, DecodesExactly) {
  std::vector<uint8_t> stream = ReadVectorFile(std::string(GetParam()) + ".stream");
  std::vector<uint8_t> expected = ReadVectorFile(std::string(GetParam()) + ".out");
  ASSERT_FALSE(stream.empty());
  ASSERT_FALSE(expected.empty());
  for (int piece : {1 << 30, 1, 5, 1000}) {
    MemoryDecoderIo io(stream, piece);
    LzDecoder decoder(io);
    decoder.AllocateWindow();
    decoder.SetUnpackedSize(static_cast<int64_t>(expected.size()));
    decoder.Decode(29, false);
    ASSERT_EQ(io.Output.size(), expected.size()) << "pieces of " << piece;
    EXPECT_TRUE(io.Output == expected) << "pieces of " << piece;

    // Again on the same decoder: the non-solid start drops the filters.
    io.SetInput(stream);
    io.Output.clear();
    decoder.Decode(36, false);
    EXPECT_TRUE(io.Output == expected) << "second run, pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, FilterVectorTest, testing::Values("filter-vm", "filter-e8"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace

// The reference LZ streams must decode to their reference output exactly,
// whatever the sizes in which the packed data arrives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypt/cpu_features.hpp"
#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

// Checks that each reference LZ stream decodes to its reference output byte for byte, for every
// listed piece size in which the memory pipe hands over packed data. Each case reads a .stream and
// an .out file and decodes twice: once with the processor's extensions and once with the portable
// symbol loop. After each pass, the same decoder runs again from a non-solid start as version 36.
std::vector<uint8_t> ReadVectorFile(const std::string& name) {
  std::ifstream file(std::string(ZOF_SOURCE_DIR) + "/tests/vectors/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct VectorCase {
  const char* Name;
  int PieceSize;
};

class LzVectorTest : public testing::TestWithParam<VectorCase> {};

TEST_P(LzVectorTest, DecodesExactly) {
  std::vector<uint8_t> stream = ReadVectorFile(std::string(GetParam().Name) + ".stream");
  std::vector<uint8_t> expected = ReadVectorFile(std::string(GetParam().Name) + ".out");
  // A missing file reads as empty, so these asserts stop the case instead of comparing two empty
  // vectors.
  ASSERT_FALSE(stream.empty());
  ASSERT_FALSE(expected.empty());

  // With the processor's extensions, then with the portable symbol loop.
  for (bool portable : {false, true}) {
    // Extensions are limited only while the decoder is built, the moment at which it picks its
    // symbol loop; restoring them at once keeps the limit out of later cases.
    if (portable) LimitCpuFeatures(CpuFeatures());
    MemoryDecoderIo io(stream, GetParam().PieceSize);
    LzDecoder decoder(io);
    RestoreCpuFeatures();
    decoder.AllocateWindow();
    decoder.SetUnpackedSize(static_cast<int64_t>(expected.size()));
    decoder.Decode(29, false);
    ASSERT_EQ(io.Output.size(), expected.size()) << "portable " << portable;
    EXPECT_TRUE(io.Output == expected) << "portable " << portable;
    EXPECT_EQ(decoder.ProducedSize(), static_cast<int64_t>(expected.size()));

    // The same decoder again (non-solid start), version 36.
    io.SetInput(stream);
    io.Output.clear();
    // The unpacked size set above still holds for this second run.
    decoder.Decode(36, false);
    EXPECT_TRUE(io.Output == expected) << "portable " << portable;
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, LzVectorTest,
                         testing::Values(VectorCase{"lz-symbols", 1 << 30},
                                         VectorCase{"lz-symbols", 1}, VectorCase{"lz-symbols", 7},
                                         VectorCase{"lz-symbols", 4099},
                                         VectorCase{"lz-delta-tables", 1 << 30},
                                         VectorCase{"lz-delta-tables", 3}),
                         [](const testing::TestParamInfo<VectorCase>& param) {
                           std::string name = param.param.Name;
                           for (char& c : name) {
                             // Test names may hold only letters, digits and underscores, so
                             // "lz-symbols" with piece size 7 becomes "lz_symbols_7".
                             if (c == '-') c = '_';
                           }
                           return name + "_" + std::to_string(param.param.PieceSize);
                         });

}  // namespace

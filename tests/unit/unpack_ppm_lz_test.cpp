// PPM blocks inside the LZ decoder: the reference vectors, switches between
// PPM and LZ blocks, solid entries continuing the model, and damaged data.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pack/filter_forward.hpp"
#include "pack/filter_record_writer.hpp"
#include "pack/ppm_encoder.hpp"
#include "tests/streams/lz_stream_writer.hpp"
#include "tests/streams/memory_decoder_io.hpp"
#include "tests/unit/ppm_test_support.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

struct VectorCase {
  const char* Name;
  int PieceSize;
};

class PpmLzVectorTest : public ::testing::TestWithParam<VectorCase> {};

TEST_P(PpmLzVectorTest, DecodesExactly) {
  std::vector<uint8_t> stream = ReadFileBytes(VectorPath(std::string(GetParam().Name) + ".stream"));
  std::vector<uint8_t> expected = ReadFileBytes(VectorPath(std::string(GetParam().Name) + ".out"));
  ASSERT_FALSE(stream.empty());
  MemoryDecoderIo io(stream, GetParam().PieceSize);
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  decoder.SetUnpackedSize(static_cast<int64_t>(expected.size()));
  decoder.Decode(29, false);
  ASSERT_EQ(io.Output.size(), expected.size());
  EXPECT_TRUE(io.Output == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, PpmLzVectorTest,
    ::testing::Values(VectorCase{"ppm-escapes", 1 << 30}, VectorCase{"ppm-escapes", 1},
                      VectorCase{"ppm-escapes", 7}, VectorCase{"ppm-order6", 1 << 30},
                      VectorCase{"ppm-restart", 1 << 30}, VectorCase{"ppm-restart", 13}),
    [](const auto& param) {
      std::string n = param.param.Name;
      for (char& c : n) {
        if (c == '-') c = '_';
      }
      return n + "_" + std::to_string(param.param.PieceSize);
    });

std::vector<uint8_t> Words(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"alpha ", "beta ",   "gamma ", "delta ", "pi ",
                                       "rho\n",  "sigma, ", "tau. ",  "omega ", "*star* "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) s += kWords[rng() % 10];
  s.resize(size);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void Append(std::vector<uint8_t>* to, const std::vector<uint8_t>& from) {
  to->insert(to->end(), from.begin(), from.end());
}

std::vector<uint8_t> DecodeEntry(LzDecoder& decoder, MemoryDecoderIo& io,
                                 const std::vector<uint8_t>& stream, size_t size, bool solid) {
  io.SetInput(stream);
  io.Output.clear();
  decoder.SetUnpackedSize(static_cast<int64_t>(size));
  decoder.Decode(29, solid);
  return io.Output;
}

// PPM block -> escape + 0 -> LZ block -> end of block with new tables -> PPM
// block continuing the model, whose copies reach back into the LZ output.
TEST(PpmInLzDecoder, SwitchesBetweenPpmAndLzBlocks) {
  std::vector<uint8_t> first = Words(20000, 1), last = Words(15000, 2);
  PpmEncoder encoder;
  PpmBlockOptions options;
  options.Order = 5;
  options.MemoryMiB = 1;
  std::vector<uint8_t> ppm;
  ASSERT_TRUE(encoder.StartBlock(&ppm, options));
  encoder.EncodeBytes(first.data(), first.size());
  encoder.EndBlock();

  lztest::LzStreamWriter lzw;
  lzw.NonSolidStart();
  for (uint8_t b : ppm) lzw.Bits.Put(b, 8);
  lzw.Tables(lztest::FullTableSet(), false);
  for (int i = 0; i < 300; i++) lzw.Literal(static_cast<uint8_t>('A' + i % 26));
  lzw.Match(40, 26);
  lzw.EndOfBlock(true);
  lzw.Bits.AlignToByte();
  ASSERT_TRUE(lzw.Error.empty()) << lzw.Error;
  std::vector<uint8_t> lzPart = lzw.Expected;

  std::vector<uint8_t> expected = first;
  Append(&expected, lzPart);
  std::vector<uint8_t> tail;
  options.NewEscape = '*';
  ASSERT_TRUE(encoder.StartBlock(&tail, options));
  encoder.EncodeBytes(last.data(), last.size());
  Append(&expected, last);
  // From the LZ output (300 + 40 bytes back) and from the first PPM block.
  uint32_t back = static_cast<uint32_t>(last.size() + 100);
  ASSERT_TRUE(encoder.EncodeMatch(back, 287));
  for (int i = 0; i < 287; i++) expected.push_back(expected[expected.size() - back]);
  ASSERT_TRUE(encoder.EncodeMatch(1, 259));
  for (int i = 0; i < 259; i++) expected.push_back(expected.back());
  encoder.EndEntry();

  std::vector<uint8_t> stream = lzw.Bits.Bytes;
  Append(&stream, tail);
  MemoryDecoderIo io(stream, 5);
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  std::vector<uint8_t> out = DecodeEntry(decoder, io, stream, expected.size(), false);
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

// A solid entry continues the model and keeps the escape byte; a non-solid
// entry starts a new model and returns to escape byte 2.
TEST(PpmInLzDecoder, SolidEntriesContinueTheModel) {
  std::vector<uint8_t> a = Words(30000, 3), b = Words(30000, 4), c = Words(5000, 5);
  c[100] = 2;
  c[200] = '*';
  PpmEncoder encoder;
  PpmBlockOptions options;
  options.Order = 12;
  options.MemoryMiB = 1;
  options.NewEscape = '*';
  std::vector<uint8_t> s1, s2, s3;
  ASSERT_TRUE(encoder.EncodeBlock(&s1, a.data(), a.size(), options, true));
  options.NewEscape = -1;
  ASSERT_TRUE(encoder.EncodeBlock(&s2, b.data(), b.size(), options, true));
  EXPECT_EQ(s2[0], 0x80);
  encoder.NonSolidStart();
  options.Order = 2;
  ASSERT_TRUE(encoder.EncodeBlock(&s3, c.data(), c.size(), options, true));
  EXPECT_EQ(s3[0], 0xA1);

  MemoryDecoderIo io;
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  EXPECT_TRUE(DecodeEntry(decoder, io, s1, a.size(), false) == a);
  EXPECT_TRUE(DecodeEntry(decoder, io, s2, b.size(), true) == b);
  EXPECT_TRUE(DecodeEntry(decoder, io, s3, c.size(), false) == c);
}

// A filter record sent as escape + 3 inside a PPM block: the record's bytes
// come from the model, and the block after it is restored by the filter.
TEST(PpmInLzDecoder, FilterRecordFromPpmBlock) {
  std::vector<uint8_t> text = Words(3000, 8);
  std::vector<uint8_t> samples(6000);
  for (size_t i = 0; i < samples.size(); i++) {
    samples[i] = static_cast<uint8_t>(i * i / 97 + (i % 2) * 50);
  }
  std::vector<uint8_t> filtered;
  ASSERT_TRUE(DeltaEncode(samples.data(), static_cast<uint32_t>(samples.size()), 2, filtered));
  FilterRecordSpec spec;
  spec.Kind = FilterKind::Delta;
  spec.BlockLength = static_cast<uint32_t>(samples.size());
  spec.RegisterMask = 1;
  spec.Registers[0] = 2;
  FilterRecordWriter records;
  std::vector<uint8_t> record = records.MakeRecord(spec);

  PpmEncoder encoder;
  PpmBlockOptions options;
  std::vector<uint8_t> stream;
  ASSERT_TRUE(encoder.StartBlock(&stream, options));
  encoder.EncodeBytes(text.data(), text.size());
  encoder.EncodeCommand(3);
  for (uint8_t b : record) encoder.EncodeRaw(b);
  encoder.EncodeBytes(filtered.data(), filtered.size());
  encoder.EncodeBytes(text.data(), 100);
  encoder.EndEntry();

  std::vector<uint8_t> expected = text;
  Append(&expected, samples);
  expected.insert(expected.end(), text.begin(), text.begin() + 100);
  MemoryDecoderIo io;
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  std::vector<uint8_t> out = DecodeEntry(decoder, io, stream, expected.size(), false);
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

// A count at or above the scale (here the very first one) is damage: the
// entry ends, and the model is replaced by a fresh one of order 2 in 1 MiB,
// which a following solid entry with a continuation header uses.
TEST(PpmInLzDecoder, DamagedBlockThenContinuationOnTheFreshModel) {
  std::vector<uint8_t> text = Words(5000, 6);
  PpmEncoder fresh;
  PpmBlockOptions options;
  options.Order = 2;
  options.MemoryMiB = 1;
  std::vector<uint8_t> next;
  ASSERT_TRUE(fresh.EncodeBlock(&next, text.data(), text.size(), options, true));
  ASSERT_EQ(next[0], 0xA1);
  next.erase(next.begin(), next.begin() + 2);
  next.insert(next.begin(), 0x80);

  MemoryDecoderIo io;
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  std::vector<uint8_t> damaged = {0xA5, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_TRUE(DecodeEntry(decoder, io, damaged, 100, false).empty());
  EXPECT_TRUE(DecodeEntry(decoder, io, next, text.size(), true) == text);
}

// Random damage never produces more than the entry's size and never reads
// or writes outside the decoder's memory (checked under the sanitizers).
TEST(PpmInLzDecoder, RandomDamageStaysInBounds) {
  std::vector<uint8_t> text = Words(40000, 7);
  PpmEncoder encoder;
  PpmBlockOptions options;
  options.Order = 8;
  options.MemoryMiB = 1;
  std::vector<uint8_t> good;
  ASSERT_TRUE(encoder.EncodeBlock(&good, text.data(), text.size(), options, true));
  std::mt19937 rng(11);
  int differing = 0;
  for (int round = 0; round < 12; round++) {
    std::vector<uint8_t> damaged = good;
    for (int k = 0; k < 4; k++) damaged[3 + rng() % 2000] ^= static_cast<uint8_t>(1 + rng() % 255);
    MemoryDecoderIo io;
    LzDecoder decoder(io);
    decoder.AllocateWindow();
    std::vector<uint8_t> out = DecodeEntry(decoder, io, damaged, text.size(), false);
    EXPECT_LE(out.size(), text.size());
    if (out != text) differing++;
  }
  EXPECT_EQ(differing, 12);
}

}  // namespace

// PPM blocks in the packed stream of the entry encoder: always PPM (--ppm)
// and the smaller of PPM and LZ per block (-m5), decoded by the LZ decoder.
// Round trips of several kinds of data at several orders and model sizes,
// solid entries continuing the model, the escape byte chosen at a model
// start, filter records inside PPM blocks, and the model copy the per-block
// choice relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pack/filter_encoder.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "platform/encoding.hpp"
#include "tests/streams/memory_lz_decoder.hpp"
#include "tests/unit/ppm_test_support.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(LzEntryEncoder& encoder, const Bytes& data) {
  Bytes packed;
  size_t offset = 0;
  EntryReader read = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    size_t n = std::min({capacity, size_t(100000), data.size() - offset});
    if (n) memcpy(buffer, data.data() + offset, n);
    offset += n;
    return int64_t(n);
  };
  PackedSink sink = [&](const uint8_t* p, size_t n) { packed.insert(packed.end(), p, p + n); };
  EXPECT_TRUE(encoder.Encode(read, sink));
  return packed;
}

PpmUse Use(PpmUse::Mode mode, int order = 6, int mem = 16) {
  PpmUse use;
  use.When = mode;
  use.Order = order;
  use.MemoryMiB = mem;
  return use;
}

// A small PE file: one code section full of near calls (the x86 filter's
// records) followed by a data section of text.
Bytes MakePe(size_t codeSize, uint32_t seed) {
  Bytes text = MakeText(codeSize, seed);
  Bytes f(0x400 + codeSize, 0);
  f[0] = 'M';
  f[1] = 'Z';
  StoreLe32(f, 0x3C, 0x80);
  memcpy(&f[0x80], "PE\0\0", 4);
  f[0x84] = 0x4C;
  f[0x85] = 0x01;
  f[0x86] = 1;     // sections
  f[0x94] = 0xE0;  // optional header size
  const size_t table = 0x80 + 24 + 0xE0;
  memcpy(&f[table], ".text", 5);
  StoreLe32(f, table + 16, uint32_t(codeSize));
  StoreLe32(f, table + 20, 0x400);
  StoreLe32(f, table + 36, 0x60000020);
  std::mt19937 rng(seed);
  for (size_t i = 0x400; i + 5 <= f.size(); i += 5 + rng() % 4) {
    f[i] = 0xE8;
    StoreLe32(f, i + 1, uint32_t(rng() % 4096 * 16) - uint32_t(i));
  }
  f.insert(f.end(), text.begin(), text.end());
  return f;
}

struct KindCase {
  const char* Kind;
  PpmUse::Mode Mode;
  int Order;
  int MemoryMiB;
  size_t Size;
};

Bytes MakeKind(const std::string& kind, size_t size) {
  if (kind == "text") return MakeText(size, 1);
  if (kind == "source") return MakeSource(size, 2);
  if (kind == "binary") return MakeBinary(size, 3);
  if (kind == "random") return MakeRandom(size, 4);
  if (kind == "halves") {
    // Text, then noise a few blocks long, then text again.
    Bytes all = MakeText(size / 3, 5), noise = MakeRandom(size / 3, 6),
          more = MakeText(size / 3, 7);
    all.insert(all.end(), noise.begin(), noise.end());
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  // Varied: text, source, binary and noise in turns, so that the per-block
  // choice changes and a small model restarts.
  Bytes all;
  for (uint32_t i = 0; all.size() < size; ++i) {
    Bytes part = i % 4 == 0   ? MakeText(150000, i)
                 : i % 4 == 1 ? MakeSource(150000, i)
                 : i % 4 == 2 ? MakeBinary(150000, i)
                              : MakeRandom(60000, i);
    all.insert(all.end(), part.begin(), part.end());
  }
  all.resize(size);
  return all;
}

class PpmBlocksRoundTrip : public ::testing::TestWithParam<KindCase> {};

TEST_P(PpmBlocksRoundTrip, DecodesWhatWasPacked) {
  const KindCase& c = GetParam();
  const Bytes data = MakeKind(c.Kind, c.Size);
  LzEntryEncoder encoder(c.Mode == PpmUse::Mode::Smaller ? 5 : 3, false, true,
                         Use(c.Mode, c.Order, c.MemoryMiB));
  const Bytes packed = Pack(encoder, data);
  MemoryLzDecoder decoder(4093);
  const Bytes out = decoder.Run(packed, data.size(), false);
  ASSERT_EQ(out.size(), data.size());
  EXPECT_TRUE(out == data);
  const std::string kind = c.Kind;
  const LzEncoder::Statistics& stats = encoder.Encoder().Stats();
  if (c.Mode == PpmUse::Mode::Always) {
    EXPECT_EQ(stats.PpmBlocks, 1u);
    EXPECT_EQ(stats.TableSections, 0u);
  }
  if (kind == "text" || kind == "source") {
    EXPECT_LT(packed.size(), data.size() / 4);
  }
  if (kind == "random") {
    EXPECT_LT(packed.size(), data.size() + data.size() / 25);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PpmBlocksRoundTrip,
    ::testing::Values(KindCase{"text", PpmUse::Mode::Always, 2, 16, 300000},
                      KindCase{"source", PpmUse::Mode::Always, 6, 16, 300000},
                      KindCase{"binary", PpmUse::Mode::Always, 16, 16, 300000},
                      KindCase{"random", PpmUse::Mode::Always, 64, 4, 200000},
                      KindCase{"text", PpmUse::Mode::Always, 64, 256, 100000},
                      KindCase{"varied", PpmUse::Mode::Always, 16, 1, 700000},
                      KindCase{"varied", PpmUse::Mode::Smaller, 16, 1, 700000},
                      KindCase{"source", PpmUse::Mode::Smaller, 64, 8, 150000}),
    [](const auto& param) {
      return std::string(param.param.Kind) +
             (param.param.Mode == PpmUse::Mode::Always ? "_always" : "_smaller") + "_order" +
             std::to_string(param.param.Order) + "_mem" + std::to_string(param.param.MemoryMiB);
    });

// The per-block choice: text goes to PPM, noise stays LZ, a mix gets both,
// and the result is never much above LZ alone.
TEST(PpmBlocks, SmallerChoosesPerBlock) {
  struct Case {
    const char* Kind;
    bool WantPpm, WantLz;
  } cases[] = {{"halves", true, true}};
  for (const Case& c : cases) {
    const Bytes data = MakeKind(c.Kind, 450000);
    LzEntryEncoder chosen(5, false, true, Use(PpmUse::Mode::Smaller));
    LzEntryEncoder lzOnly(5, false, true);
    const Bytes packed = Pack(chosen, data);
    const Bytes lz = Pack(lzOnly, data);
    MemoryLzDecoder decoder(4093);
    EXPECT_TRUE(decoder.Run(packed, data.size(), false) == data) << c.Kind;
    const LzEncoder::Statistics& stats = chosen.Encoder().Stats();
    EXPECT_EQ(stats.PpmBlocks > 0, c.WantPpm) << c.Kind;
    EXPECT_EQ(stats.TableSections > 0, c.WantLz) << c.Kind;
    EXPECT_LE(packed.size(), lz.size() + lz.size() / 200) << c.Kind;
    if (c.WantPpm) {
      // PPM packs the text half clearly smaller than LZ does (about 10%).
      EXPECT_LT(packed.size(), lz.size() - lz.size() / 12) << c.Kind;
    }
  }
}

// PPM must save enough per KiB of the block to pay for its slower decoding.
TEST(PpmBlocks, PpmPaysOnlyForAClearSaving) {
  struct Case {
    uint64_t Lz, Ppm, Bytes;
    uint32_t MinPerKiB;
    bool Want;
  } cases[] = {
      {1000, 1000, 1024, 0, false},  // no saving: LZ decodes faster
      {1000, 999, 1024, 0, true},    // any saving when nothing is asked
      {1000, 900, 1024, 100, true},  // exactly the asked saving
      {1000, 901, 1024, 100, false},
      {300000, 280000, 131072, 100, true},   // 0.15 bits a byte
      {300000, 295000, 131072, 100, false},  // 0.04 bits a byte
      {100, 200, 1024, 0, false},            // PPM larger
  };
  for (const Case& c : cases) {
    PpmUse use = Use(PpmUse::Mode::Smaller);
    use.MinSavedBitsPerKiB = c.MinPerKiB;
    EXPECT_EQ(PpmBlockPays(c.Lz, c.Ppm, c.Bytes, use), c.Want) << c.Lz << " " << c.Ppm;
  }
}

// Where a model starts, the per-block choice also codes the block at the low
// order and keeps the smaller: a short block of text (the long contexts have
// not learned yet) takes the low order, noise the asked one. The model goes on
// at the order it started with.
TEST(PpmBlocks, ModelStartTakesTheOrderThatCodesSmaller) {
  const PpmBlockWriter::RecordBytes none = [](uint32_t) -> const std::vector<uint8_t>& {
    static const std::vector<uint8_t> empty;
    return empty;
  };
  auto firstBlock = [&](const Bytes& data, int lowOrder, PpmBlockWriter* keep) {
    const std::vector<LzToken> literals(data.size(), LzToken{0, 0, 0});
    PpmUse use = Use(PpmUse::Mode::Smaller, 10);
    use.LowOrder = lowOrder;
    PpmBlockWriter own(use);
    PpmBlockWriter& writer = keep != nullptr ? *keep : own;
    writer.Try(data.data(), literals, none, PpmBlockEnd::NextLz);
    return writer.TryBytes();
  };
  struct Case {
    const char* Kind;
    int WantOrder;
  } cases[] = {{"text", 4}, {"random", 10}};
  for (const Case& c : cases) {
    const Bytes data = MakeKind(c.Kind, 60000);
    const Bytes high = firstBlock(data, 0, nullptr), low = firstBlock(data, 4, nullptr);
    PpmUse use = Use(PpmUse::Mode::Smaller, 10);
    PpmBlockWriter writer(use);
    const Bytes chosen = firstBlock(data, 4, &writer);
    EXPECT_EQ(chosen.size(), std::min(high.size(), low.size())) << c.Kind;
    EXPECT_EQ(chosen[0] & 0x1F, PpmEncoder::OrderCode(c.WantOrder)) << c.Kind;
    writer.Keep();
    // The next block continues the model: no reset, so no order in its header.
    writer.Try(data.data(), std::vector<LzToken>(data.size(), LzToken{0, 0, 0}), none,
               PpmBlockEnd::NextLz);
    EXPECT_EQ(writer.TryBytes()[0] & 0x3F, 0) << c.Kind;
  }
}

// With a saving nobody reaches, -m5 writes exactly the LZ stream (with the
// default, SmallerChoosesPerBlock still finds text in PPM and noise in LZ).
TEST(PpmBlocks, UnpaidPpmBlocksLeaveTheLzStream) {
  const Bytes data = MakeKind("halves", 200000);
  PpmUse never = Use(PpmUse::Mode::Smaller);
  never.MinSavedBitsPerKiB = 1u << 20;
  LzEntryEncoder unpaid(5, false, true, never);
  LzEntryEncoder lzOnly(5, false, true);
  EXPECT_TRUE(Pack(unpaid, data) == Pack(lzOnly, data));
  EXPECT_EQ(unpaid.Encoder().Stats().PpmBlocks, 0u);
}

// Solid entries continue one model: a later entry starts a block without the
// reset flag and packs smaller than on its own; the escape byte chosen at
// the model start holds for all of them.
TEST(PpmBlocks, SolidEntriesContinueTheModel) {
  for (PpmUse::Mode mode : {PpmUse::Mode::Always, PpmUse::Mode::Smaller}) {
    const Bytes entries[] = {MakeSource(120000, 7), MakeBinary(50000, 8), MakeSource(80000, 9),
                             Bytes(), MakeText(40000, 10)};
    const int level = mode == PpmUse::Mode::Always ? 3 : 5;
    LzEntryEncoder solid(level, true, true, Use(mode));
    LzEntryEncoder alone(level, false, true, Use(mode));
    MemoryLzDecoder decoder(4093);
    bool first = true;
    for (const Bytes& data : entries) {
      const Bytes packed = Pack(solid, data);
      EXPECT_TRUE(decoder.Run(packed, data.size(), !first) == data);
      if (!first && data.size() > 60000 && mode == PpmUse::Mode::Always) {
        EXPECT_EQ(packed[0], 0x80);  // PPM block, same model, same escape
        EXPECT_LT(packed.size(), Pack(alone, data).size() * 9 / 10);
      }
      first = false;
    }
  }
}

// At a model start the escape byte becomes the block's rarest byte when the
// default (2) occurs: header bit 6 and the new byte follow the flags.
TEST(PpmBlocks, EscapeByteIsTheRarestAtAModelStart) {
  Bytes data = MakeBinary(100000, 11);
  for (size_t i = 0; i < data.size(); i += 7) data[i] = 2;
  size_t counts[256] = {};
  for (uint8_t b : data) counts[b]++;
  int want = 0;
  for (int c = 1; c < 256; ++c) {
    if (counts[c] < counts[want]) want = c;
  }
  LzEntryEncoder encoder(3, false, true, Use(PpmUse::Mode::Always, 8, 2));
  const Bytes packed = Pack(encoder, data);
  ASSERT_GE(packed.size(), 3u);
  EXPECT_EQ(packed[0], 0x80 | 0x40 | 0x20 | 7);  // PPM, new escape, reset, order 8
  EXPECT_EQ(packed[1], 1);                       // 2 MiB
  EXPECT_EQ(packed[2], want);
  MemoryLzDecoder decoder(4093);
  EXPECT_TRUE(decoder.Run(packed, data.size(), false) == data);

  // Text without byte 2 keeps the default escape.
  const Bytes text = MakeText(20000, 12);
  LzEntryEncoder plain(3, false, true, Use(PpmUse::Mode::Always));
  EXPECT_EQ(Pack(plain, text)[0], 0x80 | 0x20 | 5);
}

// Filter records inside PPM blocks (escape + 3), alone and mixed with LZ
// blocks, in solid entries where the record writer continues.
TEST(PpmBlocks, FilterRecordsInPpmAndLzBlocks) {
  const Bytes entries[] = {MakePe(60000, 21), MakeText(100000, 22), MakeRandom(40000, 23),
                           MakePe(50000, 24)};
  // The executables get filter records at all (else this tests nothing).
  ASSERT_FALSE(DetectFilterBlocks(entries[0].data(), entries[0].size()).empty());
  ASSERT_FALSE(DetectFilterBlocks(entries[3].data(), entries[3].size()).empty());
  for (PpmUse::Mode mode : {PpmUse::Mode::Always, PpmUse::Mode::Smaller}) {
    for (bool solid : {false, true}) {
      LzEntryEncoder encoder(mode == PpmUse::Mode::Always ? 3 : 5, solid, true, Use(mode));
      MemoryLzDecoder decoder(4093);
      bool first = true;
      for (const Bytes& data : entries) {
        const Bytes packed = Pack(encoder, data);
        EXPECT_TRUE(decoder.Run(packed, data.size(), solid && !first) == data)
            << (solid ? "solid" : "alone") << " " << int(mode) << " " << data.size();
        first = false;
      }
      const LzEncoder::Statistics& stats = encoder.Encoder().Stats();
      EXPECT_GT(stats.PpmBlocks, 0u);
      if (mode == PpmUse::Mode::Smaller) {
        EXPECT_GT(stats.TableSections, 0u);
      }
    }
  }
}

// The model copy behind the per-block choice: after a copy, both models code
// the same bytes into the same stream, also after restarts of a small arena.
TEST(PpmBlocks, ModelCopyCodesIdentically) {
  const Bytes data = MakeKind("varied", 900000);
  PpmEncoder a, b;
  PpmBlockOptions options;
  options.Order = 16;
  options.MemoryMiB = 1;
  Bytes outA, outB;
  ASSERT_TRUE(a.StartBlock(&outA, options));
  a.EncodeBytes(data.data(), 500000);
  ASSERT_GT(a.RestartCount(), 0);
  a.EndBlock();
  b.CopyFrom(a);
  outA.clear();
  ASSERT_TRUE(a.StartBlock(&outA, options));
  ASSERT_TRUE(b.StartBlock(&outB, options));
  a.EncodeBytes(data.data() + 500000, data.size() - 500000);
  b.EncodeBytes(data.data() + 500000, data.size() - 500000);
  a.EndEntry();
  b.EndEntry();
  EXPECT_GT(a.RestartCount(), 1);
  EXPECT_TRUE(outA == outB);
}

}  // namespace

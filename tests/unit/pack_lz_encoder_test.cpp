// The LZ encoder against the decoder: round trips of every data kind at every
// level (single entries and solid streams), the symbol kinds the encoder
// emits, Huffman length limiting, canonical codes as the decoder reads them,
// and the choice between plain and delta table sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/bit_writer.hpp"
#include "pack/code_length_writer.hpp"
#include "pack/filter_encoder.hpp"
#include "pack/huffman_builder.hpp"
#include "pack/lz_encoder.hpp"
#include "pack/lz_symbols.hpp"
#include "tests/streams/memory_decoder_io.hpp"
#include "tests/streams/memory_lz_decoder.hpp"
#include "unpack/bit_reader.hpp"
#include "unpack/huffman_table.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(LzEncoder& encoder, const Bytes& data, bool solid, size_t chunk = 100000) {
  Bytes packed;
  size_t offset = 0;
  EntryReader read = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    size_t n = std::min({capacity, chunk, data.size() - offset});
    if (n) memcpy(buffer, data.data() + offset, n);
    offset += n;
    return static_cast<int64_t>(n);
  };
  PackedSink sink = [&](const uint8_t* p, size_t n) { packed.insert(packed.end(), p, p + n); };
  EXPECT_TRUE(encoder.EncodeEntry(read, sink, solid));
  return packed;
}

// Generated data of the kinds an installer carries.
Bytes Text(size_t size, uint32_t seed) {
  static const char* words[] = {"the ",   "setup ", "file ", "window ",  "install ", "of ",
                                "and ",   "to ",    "a ",    "program ", "folder ",  "is ",
                                "data\n", "copy ",  "user ", "system ",  "version ", "in "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
    out.insert(out.end(), w, w + strlen(w));
  }
  out.resize(size);
  return out;
}
Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}
// Records of 48 bytes with a few changing fields: repeated distances, long
// distances with equal low bits, length-2 matches.
Bytes Records(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  uint32_t counter = 0;
  while (out.size() < size) {
    uint8_t rec[48];
    for (int i = 0; i < 48; ++i) rec[i] = static_cast<uint8_t>(i * 7);
    memcpy(rec + 4, &counter, 4);
    rec[20] = static_cast<uint8_t>(rng() % 4);
    rec[33] = static_cast<uint8_t>(rng());
    counter += 1 + rng() % 3;
    out.insert(out.end(), rec, rec + 48);
  }
  out.resize(size);
  return out;
}
// 64-byte random records, each later one a copy of one 5..64 records back:
// many new long distances whose low four bits are all zero.
Bytes Aligned(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out = Random(64 * 64, seed);
  while (out.size() < size) {
    size_t from = out.size() - 64 * (5 + rng() % 60);
    for (int i = 0; i < 64; ++i) out.push_back(out[from + i]);
  }
  out.resize(size);
  return out;
}
Bytes Runs(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) out.insert(out.end(), 1 + rng() % 600, static_cast<uint8_t>(rng() % 3));
  out.resize(size);
  return out;
}
// A mix: text, a random stretch, text again far away (long distances).
Bytes Mixed(size_t size, uint32_t seed) {
  Bytes a = Text(size / 4, seed);
  Bytes r = Random(size / 4, seed + 1);
  Bytes out = a;
  out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), a.begin(), a.end());
  Bytes rec = Records((size - out.size()) / 2, seed + 2);
  out.insert(out.end(), rec.begin(), rec.end());
  Bytes al = Aligned(size - out.size(), seed + 3);
  out.insert(out.end(), al.begin(), al.end());
  return out;
}

struct Kind {
  const char* Name;
  Bytes (*Make)(size_t, uint32_t);
};
const Kind kKinds[] = {{"text", Text}, {"random", Random},   {"records", Records},
                       {"runs", Runs}, {"aligned", Aligned}, {"mixed", Mixed}};

TEST(LzEncoder, RoundTripsEveryKindAndSizeAtEveryLevel) {
  const size_t sizes[] = {0, 1, 2, 3, 200, 70000, 700000};
  for (int level = 1; level <= 5; ++level) {
    MemoryLzDecoder decoder;
    LzEncoder encoder(level);
    for (const Kind& kind : kKinds) {
      for (size_t size : sizes) {
        Bytes data = kind.Make(size, static_cast<uint32_t>(size + level));
        Bytes packed = Encode(encoder, data, false);
        ASSERT_EQ(decoder.Run(packed, data.size(), false), data)
            << "level " << level << " " << kind.Name << " size " << size;
        if (size == 700000 && std::string(kind.Name) != "random") {
          EXPECT_LT(packed.size(), data.size() / 2) << kind.Name << " level " << level;
        }
        if (std::string(kind.Name) == "random" && size > 1000) {
          EXPECT_LT(packed.size(), data.size() + data.size() / 50);
        }
      }
    }
  }
}

TEST(LzEncoder, SolidEntriesContinueTheStream) {
  for (int level : {1, 3, 5}) {
    MemoryLzDecoder decoder;
    LzEncoder encoder(level);
    Bytes text = Text(300000, 7);
    Bytes rnd = Random(200000, 8);
    std::vector<Bytes> entries = {rnd, {}, Records(50000, 3), rnd, Bytes(1, 'x'), Mixed(90000, 4)};
    for (size_t i = 0; i < entries.size(); ++i) {
      Bytes packed = Encode(encoder, entries[i], i > 0);
      ASSERT_EQ(decoder.Run(packed, entries[i].size(), i > 0), entries[i])
          << "level " << level << " entry " << i;
      // The same data again costs next to nothing: it is one long copy.
      if (i == 3) {
        EXPECT_LT(packed.size(), 3000u) << "level " << level;
      }
    }
    // A non-solid entry after solid ones starts afresh on both sides.
    Bytes again = Encode(encoder, text, false);
    EXPECT_GT(again.size(), 10000u);
    ASSERT_EQ(decoder.Run(again, text.size(), false), text);
  }
}

TEST(LzEncoder, StreamsInputLargerThanTheWindow) {
  // 8 MiB: the buffer slides, and a copy of the first (random) megabyte sits
  // just under 4 MiB back, at distances of the last distance code.
  Bytes data = Random(1 << 20, 11);
  Bytes runs = Runs((3 << 20) - 1000, 12);
  data.insert(data.end(), runs.begin(), runs.end());
  Bytes head(data.begin(), data.begin() + (1 << 20));
  data.insert(data.end(), head.begin(), head.end());
  Bytes more = Records(3 << 20, 13);
  data.insert(data.end(), more.begin(), more.end());
  MemoryLzDecoder decoder;
  // Level 3: the shallow chains of level 1 find the far copy only late.
  LzEncoder encoder(3);
  Bytes packed = Encode(encoder, data, false, 1 << 16);
  ASSERT_EQ(decoder.Run(packed, data.size(), false), data);
  // Without the far copy the random megabyte would be paid twice.
  EXPECT_LT(packed.size(), (1u << 20) + (1u << 20) / 2);
}

TEST(LzEncoder, EmitsEverySymbolKind) {
  for (int level : {3, 5}) {
    LzEncoder encoder(level);
    MemoryLzDecoder decoder;
    Bytes data = Mixed(600000, 21);
    Bytes runs = Runs(100000, 22);
    data.insert(data.end(), runs.begin(), runs.end());
    // Blocks of like text one after another: their tables differ little.
    Bytes text = Text(400000, 23);
    data.insert(data.end(), text.begin(), text.end());
    Bytes packed = Encode(encoder, data, false);
    ASSERT_EQ(decoder.Run(packed, data.size(), false), data);
    const auto& stats = encoder.Stats();
    uint64_t literals = 0, recent[4] = {}, shortDist = 0, matches = 0;
    for (int s = 0; s < 256; ++s) literals += stats.MainSymbols[s];
    for (int i = 0; i < 4; ++i) recent[i] = stats.MainSymbols[lz::kRecentDistanceFirst + i];
    for (int i = 0; i < 8; ++i) shortDist += stats.MainSymbols[lz::kShortDistanceFirst + i];
    for (int i = 0; i < 28; ++i) matches += stats.MainSymbols[lz::kMatchFirst + i];
    EXPECT_GT(literals, 0u) << level;
    EXPECT_GT(stats.MainSymbols[lz::kEndOfBlock], 1u) << level;  // several blocks
    EXPECT_GT(stats.MainSymbols[lz::kRepeatLastMatch], 0u) << level;
    for (int i = 0; i < 4; ++i) EXPECT_GT(recent[i], 0u) << "recent " << i << " level " << level;
    EXPECT_GT(shortDist, 0u) << level;
    EXPECT_GT(matches, 0u) << level;
    EXPECT_GT(stats.LowDistanceRepeats, 0u) << level;
    EXPECT_GT(stats.DeltaTableSections, 0u) << level;
  }
}

TEST(LzEncoder, SendsFilterRecordsBeforeTheirBlocks) {
  // Delta-filtered blocks: the encoder packs the transformed bytes and sends
  // each record at its position; the decoder gives back the original data.
  Bytes data = Records(300000, 31);
  std::vector<FilterBlock> blocks(2);
  blocks[0].Kind = blocks[1].Kind = FilterKind::Delta;
  blocks[0].Start = 1000;
  blocks[0].Length = 60000;
  blocks[0].Channels = 4;
  blocks[1].Start = 200000;
  blocks[1].Length = 30000;
  blocks[1].Channels = 2;
  for (int level : {1, 5}) {
    FilterRecordWriter writer;
    FilteredStream fs = ApplyFilters(data.data(), data.size(), blocks, writer);
    ASSERT_EQ(fs.Records.size(), 2u);
    ASSERT_NE(fs.Data, data);
    std::vector<LzEncoder::FilterRecordAt> records;
    for (const auto& r : fs.Records) records.push_back({r.At, r.Bytes});
    LzEncoder encoder(level);
    encoder.SetFilterRecords(records);
    Bytes packed = Encode(encoder, fs.Data, false);
    EXPECT_EQ(encoder.Stats().MainSymbols[lz::kFilterRecord], 2u);
    MemoryLzDecoder decoder;
    ASSERT_EQ(decoder.Run(packed, data.size(), false), data) << "level " << level;
  }
}

// The best level's finder may run a block ahead on a helper thread: the
// packed bytes must not depend on it, nor on how the input is read, with or
// without PPM blocks, filter records (one at the entry's start, one right at
// a block boundary, one inside a block) and solid entries.
TEST(LzEncoder, BestLevelPacksTheSameWithAHelperThread) {
  Bytes plain = Mixed(400000, 41);
  std::vector<FilterBlock> blocks(3);
  const uint32_t starts[] = {0, 2 << 17, 300123};
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].Kind = FilterKind::Delta;
    blocks[i].Start = starts[i];
    blocks[i].Length = 20000;
    blocks[i].Channels = 3;
  }
  FilterRecordWriter writer;
  FilteredStream filtered = ApplyFilters(plain.data(), plain.size(), blocks, writer);
  ASSERT_EQ(filtered.Records.size(), 3u);
  std::vector<LzEncoder::FilterRecordAt> records;
  for (const auto& r : filtered.Records) records.push_back({r.At, r.Bytes});
  ASSERT_EQ(records[1].At, 2u << 17);
  // A second entry larger than the window and the room beyond it, so that
  // the buffer moves while the finder works ahead: mostly zeros (quick to
  // pack) with the mixed data in its middle. Without PPM only (quicker).
  Bytes large(9 << 20, 0);
  large.insert(large.begin() + (5 << 20), plain.begin(), plain.end());

  struct Case {
    PpmUse::Mode Ppm;
    bool Records;
    bool Solid;  // the second entry continues the first
  };
  const Case cases[] = {{PpmUse::Mode::Never, false, false},
                        {PpmUse::Mode::Never, true, true},
                        {PpmUse::Mode::Smaller, true, false},
                        {PpmUse::Mode::Always, false, true},
                        {PpmUse::Mode::Always, true, false}};
  for (const Case& c : cases) {
    PpmUse ppm;
    ppm.When = c.Ppm;
    Bytes packed[2][2];
    for (int threads : {1, 2}) {
      LzEncoder encoder(5);
      encoder.UsePpm(ppm);
      encoder.SetThreads(threads);
      if (c.Records) encoder.SetFilterRecords(records);
      const size_t chunk = threads == 1 ? 100000 : 1 << 16;
      packed[threads - 1][0] = Encode(encoder, c.Records ? filtered.Data : plain, false, chunk);
      if (c.Ppm == PpmUse::Mode::Never) {
        packed[threads - 1][1] = Encode(encoder, large, c.Solid, chunk);
      } else {
        packed[threads - 1][1] = Encode(encoder, plain, c.Solid, chunk);
      }
    }
    const std::string name = "ppm " + std::to_string(int(c.Ppm)) + " records " +
                             std::to_string(c.Records) + " solid " + std::to_string(c.Solid);
    EXPECT_EQ(packed[0][0], packed[1][0]) << name;
    EXPECT_EQ(packed[0][1], packed[1][1]) << name;
    MemoryLzDecoder decoder;
    ASSERT_EQ(decoder.Run(packed[1][0], plain.size(), false), plain) << name;
    const Bytes& second = c.Ppm == PpmUse::Mode::Never ? large : plain;
    ASSERT_EQ(decoder.Run(packed[1][1], second.size(), c.Solid), second) << name;
  }
}

uint64_t Kraft(const uint8_t* lengths, int n) {
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    if (lengths[i]) sum += uint64_t(1) << (15 - lengths[i]);
  }
  return sum;
}

// The slot functions against the decoder's tables, for every value: the slot
// is the one whose range holds the value.
TEST(LzSymbols, SlotsHoldTheirValueForEveryLengthAndDistance) {
  for (uint32_t v = 0; v < 256; ++v) {
    const int slot = LengthSlot(v);
    ASSERT_TRUE(slot >= 0 && slot < lz::kLengthCodes) << v;
    ASSERT_LE(lz::kLengthBase[slot], v);
    ASSERT_LT(v, lz::kLengthBase[slot] + (1u << lz::kLengthBits[slot])) << v;
  }
  for (uint32_t d = 0; d < 256; ++d) {
    const int slot = ShortDistanceSlot(d);
    ASSERT_TRUE(slot >= 0 && slot < lz::kShortDistanceCodes) << d;
    ASSERT_LE(lz::kShortDistanceBase[slot], d);
    ASSERT_LT(d, lz::kShortDistanceBase[slot] + (1u << lz::kShortDistanceBits[slot])) << d;
  }
  for (uint32_t d = 0; d < lz::kWindowSize; ++d) {
    const int slot = DistanceSlot(d);
    ASSERT_TRUE(slot >= 0 && slot < lz::kDistanceCodes) << d;
    ASSERT_LE(lz::kDistanceSlots.Base[slot], d);
    ASSERT_LT(d, lz::kDistanceSlots.Base[slot] + (1u << lz::kDistanceSlots.Bits[slot])) << d;
  }
}

// Recent distances as the decoder keeps them: a copy moves its distance to
// the front, a new distance pushes the oldest out.
TEST(LzSymbols, CopiesMoveTheirDistanceToTheFront) {
  struct Case {
    uint32_t Distance;
    uint32_t After[4];
  } cases[] = {
      {40, {40, 10, 20, 30}},  // the last one
      {30, {30, 10, 20, 40}},  // the third
      {20, {20, 10, 30, 40}},  // the second
      {10, {10, 20, 30, 40}},  // the first: nothing moves
      {99, {99, 10, 20, 30}},  // new
  };
  for (const Case& c : cases) {
    LzCoderState state;
    const uint32_t start[4] = {10, 20, 30, 40};
    memcpy(state.Recent, start, sizeof(start));
    state.Apply(5, c.Distance);
    EXPECT_EQ(std::vector<uint32_t>(state.Recent, state.Recent + 4),
              std::vector<uint32_t>(c.After, c.After + 4))
        << c.Distance;
    EXPECT_EQ(state.PrevLength, 5u);
  }
}

TEST(HuffmanBuilder, LimitsSkewedCountsToFifteenBitsWithACompleteCode) {
  // Fibonacci counts would need codes of up to 39 bits without the limit.
  uint32_t counts[40];
  counts[0] = counts[1] = 1;
  for (int i = 2; i < 40; ++i) counts[i] = counts[i - 1] + counts[i - 2];
  uint8_t lengths[40];
  BuildHuffmanLengths(counts, 40, 15, lengths);
  EXPECT_EQ(*std::max_element(lengths, lengths + 40), 15);
  EXPECT_EQ(Kraft(lengths, 40), 1u << 15);
  // More frequent symbols never get longer codes.
  for (int i = 1; i < 40; ++i) EXPECT_LE(lengths[i], lengths[i - 1]);

  uint32_t one[5] = {0, 0, 9, 0, 0};
  BuildHuffmanLengths(one, 5, 15, lengths);
  EXPECT_EQ(lengths[2], 1);
  EXPECT_EQ(Kraft(lengths, 5), 1u << 14);  // one symbol: a single 1-bit code
  uint32_t none[3] = {};
  BuildHuffmanLengths(none, 3, 15, lengths);
  EXPECT_EQ(Kraft(lengths, 3), 0u);
}

TEST(HuffmanBuilder, CanonicalCodesDecodeThroughTheDecoderTable) {
  std::mt19937 rng(5);
  uint32_t counts[lz::kMainSymbols];
  for (auto& c : counts) c = rng() % 3 == 0 ? 0 : (rng() % 1000) * (rng() % 1000) / 100 + 1;
  counts[7] = 1;
  uint8_t lengths[lz::kMainSymbols];
  uint16_t codes[lz::kMainSymbols];
  BuildHuffmanLengths(counts, lz::kMainSymbols, 15, lengths);
  BuildCanonicalCodes(lengths, lz::kMainSymbols, codes);
  HuffmanTable table;
  BuildTable(lengths, lz::kMainSymbols, table);
  BitWriter writer;
  std::vector<int> sent;
  for (int s = 0; s < lz::kMainSymbols; ++s) {
    if (!lengths[s]) continue;
    writer.WriteBits(codes[s], lengths[s]);
    writer.WriteBits(s & 7, 3);  // extra bits between codes, as in the stream
    sent.push_back(s);
  }
  writer.AlignToByte();
  Bytes bytes = writer.TakeBytes();
  bytes.resize(bytes.size() + 64, 0);
  MemoryDecoderIo io(bytes);
  BitReader reader(&io);
  ASSERT_TRUE(reader.Refill());
  for (int s : sent) {
    ASSERT_EQ(DecodeSymbol(reader, table), static_cast<uint32_t>(s));
    ASSERT_EQ(reader.ReadBits(3), static_cast<uint32_t>(s & 7));
  }
}

TEST(CodeLengthWriter, ChoosesDeltaTablesWhereSmaller) {
  std::mt19937 rng(9);
  uint8_t lengths[lz::kTableLengthsTotal];
  for (auto& l : lengths) l = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : 4 + rng() % 9);
  uint8_t similar[lz::kTableLengthsTotal];
  memcpy(similar, lengths, sizeof(similar));
  for (int i = 0; i < 10; ++i) similar[rng() % lz::kTableLengthsTotal] ^= 1;
  uint8_t zeros[lz::kTableLengthsTotal] = {};

  // Against a similar previous table the changes are far smaller.
  EXPECT_LT(TableSectionBits(lengths, similar, true) * 2,
            TableSectionBits(lengths, similar, false));
  BitWriter w1;
  EXPECT_TRUE(WriteSmallestTableSection(w1, lengths, similar));
  EXPECT_EQ(w1.Bytes()[0] >> 6, 1);  // header: LZ block, bit 14 set
  // Against nothing to build on (all zeros) plain lengths win or tie; the
  // smallest form is chosen.
  BitWriter w2;
  bool delta = WriteSmallestTableSection(w2, lengths, zeros);
  EXPECT_LE(w2.BitCount(), std::min(TableSectionBits(lengths, zeros, true),
                                    TableSectionBits(lengths, zeros, false)));
  EXPECT_EQ(w2.Bytes()[0] >> 6, delta ? 1 : 0);
}

// Whole files of the shared corpus, when it has been built (the bench script
// covers it fully; here the first 256 KiB of each file, solid and not).
TEST(LzEncoder, CorpusRoundTripsWhenPresent) {
  std::vector<std::string> files;
  const std::string root = std::string(ZOF_SOURCE_DIR) + "/build/corpus/";
  for (const char* dir : {"text", "source", "pe32", "pe64", "elf", "image", "audio", "random"}) {
    std::string listing = "ls " + root + dir + " 2>/dev/null";
    FILE* pipe = popen(listing.c_str(), "r");
    if (!pipe) continue;
    char name[512];
    while (fgets(name, sizeof(name), pipe)) {
      std::string n(name);
      n.erase(n.find_last_not_of("\n") + 1);
      files.push_back(root + dir + "/" + n);
    }
    pclose(pipe);
  }
  if (files.empty()) GTEST_SKIP() << "corpus not built";
  for (bool solid : {false, true}) {
    for (int level = 1; level <= 5; level += 2) {
      MemoryLzDecoder decoder;
      LzEncoder encoder(level);
      bool first = true;
      for (const std::string& file : files) {
        FILE* f = fopen(file.c_str(), "rb");
        ASSERT_TRUE(f) << file;
        Bytes data(256 << 10);
        data.resize(fread(data.data(), 1, data.size(), f));
        fclose(f);
        bool continues = solid && !first;
        first = false;
        Bytes packed = Encode(encoder, data, continues);
        ASSERT_EQ(decoder.Run(packed, data.size(), continues), data)
            << file << " level " << level << (solid ? " solid" : "");
      }
    }
  }
}

}  // namespace

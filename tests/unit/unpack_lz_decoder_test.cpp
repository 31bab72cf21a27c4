// LzDecoder on streams written by the test stream writer: random valid
// streams (single and solid), the symbol edge cases, table sections, the
// unpacked-size limit, window wrap and flush, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crypt/cpu_features.hpp"
#include "tests/streams/lz_stream_writer.hpp"
#include "tests/streams/memory_decoder_io.hpp"
#include "tests/streams/random_lz_stream.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using lztest::LzStreamWriter;
using lztest::RandomEntry;
using lztest::RandomLzStream;

// One decoder over one memory pipe, entry after entry.
struct Harness {
  explicit Harness(int pieceSize = 1 << 30) : Io({}, pieceSize), Decoder(Io) {
    Decoder.AllocateWindow();
  }
  std::vector<uint8_t> Run(const std::vector<uint8_t>& packed, int64_t unpackedSize, bool solid,
                           int version = 29) {
    Io.SetInput(packed);
    Io.Output.clear();
    Decoder.SetUnpackedSize(unpackedSize);
    Decoder.Decode(version, solid);
    return Io.Output;
  }
  MemoryDecoderIo Io;
  LzDecoder Decoder;
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// ---- Random valid streams ----

// Limits the processor's extensions to none while it lives, so that a decoder
// made meanwhile takes the portable symbol loop.
struct PortableOnly {
  explicit PortableOnly(bool on) {
    if (on) LimitCpuFeatures(CpuFeatures());
  }
  ~PortableOnly() { RestoreCpuFeatures(); }
};

TEST(LzDecoderRandom, SingleEntriesInAnyPieceSize) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RandomLzStream generator(seed);
    RandomEntry entry = generator.Entry(2000 + static_cast<int>(seed) * 50, false);
    ASSERT_EQ(generator.Writer.Error, "") << "seed " << seed;
    for (bool portable : {false, true}) {
      PortableOnly paths(portable);
      for (int piece : {1 << 30, 1, 16, 1000}) {
        Harness h(piece);
        std::vector<uint8_t> out =
            h.Run(entry.Packed, static_cast<int64_t>(entry.Expected.size()), false);
        ASSERT_EQ(out.size(), entry.Expected.size())
            << "seed " << seed << " piece " << piece << " portable " << portable;
        ASSERT_TRUE(out == entry.Expected)
            << "seed " << seed << " piece " << piece << " portable " << portable;
        EXPECT_TRUE(h.Io.RequestsAligned);
      }
    }
  }
}

TEST(LzDecoderRandom, SolidSequences) {
  for (uint32_t seed = 100; seed < 110; ++seed) {
    RandomLzStream generator(seed);
    Harness h(seed % 2 ? 1 << 30 : 37);
    for (int n = 0; n < 8; ++n) {
      bool solid = n > 0 && n != 5;
      RandomEntry entry = generator.Entry(1500, solid);
      ASSERT_EQ(generator.Writer.Error, "");
      std::vector<uint8_t> out = h.Run(entry.Packed, int64_t(entry.Expected.size()), solid);
      ASSERT_TRUE(out == entry.Expected) << "seed " << seed << " entry " << n;
    }
  }
}

// ---- Symbol edge cases ----

TEST(LzDecoderSymbols, RepeatLastMatchBeforeAnyMatchProducesNothing) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  w.RepeatLast();
  w.Literal('a');
  w.RepeatLast();
  w.Match(3, 1);
  w.RepeatLast();
  w.Literal('b');
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  EXPECT_EQ(h.Run(w.Bits.Bytes, 100, false), Bytes("aaaaaaab"));
}

TEST(LzDecoderSymbols, LongDistancesLengthenOnlyNewMatches) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  const uint32_t prefix = 0x40000 + 16;
  for (uint32_t i = 0; i < prefix; ++i) w.Literal(static_cast<uint8_t>(i * 7 + (i >> 9)));
  // Each match sends length code 0 (3 bytes before the bonus).
  struct Case {
    uint32_t Distance;
    uint32_t Length;
  };
  const Case cases[] = {{0x1FFF, 3},  {0x2000, 4},  {0x2001, 4},
                        {0x3FFFF, 4}, {0x40000, 5}, {0x40001, 5}};
  uint32_t total = prefix;
  for (const Case& c : cases) {
    w.Match(c.Length, c.Distance);
    total += c.Length;
  }
  // Repeats of a long distance and 258 after it are not lengthened again.
  w.Recent(1, 2);  // distance 0x40000
  w.RepeatLast();  // 2 more
  total += 4;
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  ASSERT_EQ(w.Expected.size(), total);
  Harness h;
  std::vector<uint8_t> out = h.Run(w.Bits.Bytes, total + 100, false);
  ASSERT_EQ(out.size(), total);
  EXPECT_TRUE(out == w.Expected);
  EXPECT_EQ(out[total - 1], out[total - 1 - 0x40000]);
}

TEST(LzDecoderSymbols, DistanceBeforeTheStartReadsTheClearedWindowEnd) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  w.Literal('x');
  w.Match(5, 100);
  w.ShortMatch(256);
  w.Literal('y');
  w.EndOfBlock(false);
  Harness h;
  std::vector<uint8_t> expected = Bytes("x");
  expected.insert(expected.end(), 7, 0);
  expected.push_back('y');
  EXPECT_EQ(h.Run(w.Bits.Bytes, 100, false), expected);
}

// The most bits one literal and one match can take between two refills of the
// symbol loop: 15-bit literals and length codes with 5 extra bits, distance
// codes of 10 bits (the quick lookup) or 15 bits with 14 bits above the low
// bits, and 15-bit low-distance symbols.
TEST(LzDecoderSymbols, LongestCodesWithTheMostExtraBitsBackToBack) {
  std::vector<uint8_t> lengths(lz::kTableLengthsTotal, 15);
  for (int code = 48; code < 54; ++code) lengths[lz::kDistanceLengthsAt + code] = 10;
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lengths, false);
  for (uint32_t n = 0; n < 300; ++n) {
    for (uint32_t k = 0; k <= n % 3; ++k) w.Literal(static_cast<uint8_t>(n * 37 + k));
    const uint32_t distance = lz::kWindowSize - (n * 104729u) % (3u << 20);
    w.Match(224 + (n * 5) % 32 + 5, distance);
  }
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  for (bool portable : {false, true}) {
    PortableOnly paths(portable);
    Harness h;
    EXPECT_TRUE(h.Run(w.Bits.Bytes, int64_t(w.Expected.size()), false) == w.Expected)
        << "portable " << portable;
  }
}

// Fills the writer's window to position target with literals and long matches.
void FillTo(LzStreamWriter& w, uint32_t target) {
  for (int i = 0; i < 256; ++i) w.Literal(static_cast<uint8_t>(i ^ 0x5A));
  uint32_t done = 256;
  while (target - done >= 261) {
    w.Match(258, 256);
    done += 258;
  }
  uint32_t rest = target - done;  // 0..260
  if (rest > 258) {
    w.Match(130, 256);
    rest -= 130;
  }
  if (rest >= 3) {
    w.Match(rest, 256);
  } else {
    for (; rest > 0; --rest) w.Literal('.');
  }
}

TEST(LzDecoderWindow, MatchesWrapAroundTheWindowEnd) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  FillTo(w, lz::kWindowSize - 100);
  w.Literal('a');
  w.Match(250, 3000);     // destination crosses the end
  w.Match(200, 300);      // the source crosses the end
  w.Match(260, 0x40000);  // source behind the end, long distance
  for (int i = 0; i < 50; ++i) w.Literal(static_cast<uint8_t>('A' + i % 26));
  w.Match(257, 0x400000);  // the largest distance: the window's own byte
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  std::vector<uint8_t> out = h.Run(w.Bits.Bytes, int64_t(w.Expected.size()), false);
  ASSERT_EQ(out.size(), w.Expected.size());
  EXPECT_TRUE(out == w.Expected);
}

TEST(LzDecoderWindow, CopiesLeaveTheHistoryJustAheadOfThemAlone) {
  // On the second lap the bytes just ahead of the write position are 4 MiB
  // old and still reachable: a distance of nearly the window size reads them
  // right after a short copy, which must not have touched them.
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  FillTo(w, lz::kWindowSize + 1000);
  for (uint32_t distance : {16u, 17u, 31u, 200u, 1000u}) {
    for (uint32_t length = 2; length <= 34; ++length) {
      if (length == 2) {
        if (distance > 256) continue;  // no length-2 match reaches that far
        w.ShortMatch(distance);
      } else {
        w.Match(length, distance);
      }
      w.Match(5, lz::kWindowSize - 1);   // reads from the byte after the next one
      w.Match(5, lz::kWindowSize - 14);  // and from 14 bytes ahead
    }
  }
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  std::vector<uint8_t> out = h.Run(w.Bits.Bytes, int64_t(w.Expected.size()), false);
  ASSERT_EQ(out.size(), w.Expected.size());
  EXPECT_TRUE(out == w.Expected);
}

TEST(LzDecoderWindow, LongestMatchThatFillsTheWindowExactlyIsNotLost) {
  // The window is flushed when less than 260 bytes are left before unflushed
  // output. A 260-byte copy at exactly 260 bytes left would make the window
  // look empty; the decoder must flush before it instead of losing 4 MiB.
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  FillTo(w, lz::kWindowSize - 260);
  w.Match(260, 0x40000);
  w.Literal('z');
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  std::vector<uint8_t> out = h.Run(w.Bits.Bytes, int64_t(w.Expected.size()), false);
  ASSERT_EQ(out.size(), w.Expected.size());
  EXPECT_TRUE(out == w.Expected);
}

TEST(LzDecoderWindow, FilterBlockLongerThanTheWindowStopsDecoding) {
  // A filter block of 5 MiB at the start can never be flushed. Once the window
  // is full of unflushed output, decoding must stop instead of writing over it
  // (and reading the rest of the input).
  lztest::TestBitWriter body;
  body.Put(0x01, 6);  // slot number 1: a new program
  body.Put(0x00, 6);  // block start 0
  body.Put(3, 2);     // block length: 32 bits
  body.Put(5u << 20, 32);
  body.Put(0x01, 6);  // one byte of code
  body.Put(0x00, 8);
  body.AlignToByte();
  ASSERT_EQ(body.Bytes.size(), 8u);
  std::vector<uint8_t> record = {0x80 | 0x20 | 6, static_cast<uint8_t>(body.Bytes.size() - 7)};
  record.insert(record.end(), body.Bytes.begin(), body.Bytes.end());

  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  w.FilterRecord(record);
  FillTo(w, 3 * lz::kWindowSize);
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  std::vector<uint8_t> out = h.Run(w.Bits.Bytes, int64_t(w.Expected.size()), false);
  EXPECT_TRUE(out.empty());
  EXPECT_LT(h.Io.ReadPos, w.Bits.Bytes.size() / 2);
}

TEST(LzDecoderOutput, UnpackedSizeCutsOutputAndEndsDecodingAtTheNextFlush) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  FillTo(w, 3 * lz::kWindowSize);
  w.EndOfBlock(false);
  for (int64_t limit : {int64_t(0), int64_t(1000), int64_t(lz::kWindowSize) + 5}) {
    Harness h;
    std::vector<uint8_t> out = h.Run(w.Bits.Bytes, limit, false);
    ASSERT_EQ(int64_t(out.size()), limit);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), w.Expected.begin()));
    // Decoding stopped at the first flush past the limit, well before the end.
    EXPECT_GT(h.Decoder.ProducedSize(), limit);
    EXPECT_LE(h.Decoder.ProducedSize(), limit + int64_t(lz::kWindowSize));
  }
}

// ---- Blocks, tables and solid entries ----

TEST(LzDecoderBlocks, EndOfBlockWithNewTablesMidEntry) {
  for (bool delta : {false, true}) {
    LzStreamWriter w;
    w.NonSolidStart();
    w.Tables(lztest::FullTableSet(), false);
    w.Literal('p');
    w.Match(10, 1);
    w.EndOfBlock(true);
    // Second block: only 'q', 258, one repeat length and the end.
    std::vector<uint8_t> lengths(lz::kTableLengthsTotal, 0);
    lengths[lz::kMainLengthsAt + 'q'] = 2;
    lengths[lz::kMainLengthsAt + lz::kRepeatLastMatch] = 2;
    lengths[lz::kMainLengthsAt + lz::kEndOfBlock] = 1;
    lengths[lz::kDistanceLengthsAt + 0] = 1;
    lengths[lz::kLowDistanceLengthsAt + 0] = 1;
    lengths[lz::kRepeatLengthLengthsAt + 3] = 1;
    w.Tables(lengths, delta);
    w.Literal('q');
    w.RepeatLast();
    w.EndOfBlock(false);
    ASSERT_EQ(w.Error, "");
    Harness h;
    EXPECT_EQ(h.Run(w.Bits.Bytes, 100, false), Bytes(std::string(11, 'p') + std::string(11, 'q')));
  }
}

TEST(LzDecoderBlocks, SolidEntriesKeepTablesUnlessTheEndAsksForNew) {
  for (bool nextHasTables : {false, true}) {
    LzStreamWriter w;
    w.NonSolidStart();
    w.Tables(lztest::FullTableSet(), false);
    for (char c : std::string("solid one ")) w.Literal(static_cast<uint8_t>(c));
    w.Match(4, 10);
    w.EndOfBlock(false, nextHasTables);
    std::vector<uint8_t> first = w.Bits.Bytes;
    std::vector<uint8_t> firstOut = w.Expected;

    w.BeginEntry();
    if (nextHasTables) w.Tables(lztest::FullTableSet(), true);
    w.Recent(0, 6);  // distance 10 from the previous entry
    w.Match(20, 14);
    w.Literal('!');
    w.EndOfBlock(false);
    ASSERT_EQ(w.Error, "");

    Harness h;
    EXPECT_EQ(h.Run(first, 1000, false), firstOut);
    EXPECT_EQ(h.Run(w.Bits.Bytes, 1000, true), w.Expected);
    EXPECT_EQ(w.Expected.size(), 27u);
  }
}

TEST(LzDecoderBlocks, LowDistanceRepeatRunSurvivesSolidEntriesButNotNewTables) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lztest::FullTableSet(), false);
  FillTo(w, 5000);
  // Distances 1003 + 16k all have low bits 10.
  w.Match(5, 1003);
  w.Match(5, 1003, true);  // repeat code: this and 15 more take low bits 10
  for (int i = 0; i < 5; ++i) w.Match(5, 1995);
  w.EndOfBlock(false, false);
  std::vector<uint8_t> first = w.Bits.Bytes, firstOut = w.Expected;
  w.BeginEntry();
  for (int i = 0; i < 10; ++i) w.Match(4, 3995);  // the rest of the run
  w.Match(4, 4007);                               // the run is over: explicit low bits
  w.EndOfBlock(true);
  w.Tables(lztest::FullTableSet(), false);  // clears the repeat state
  w.Match(4, 65, true);                     // low bits 0: the last low value after a table section
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  EXPECT_TRUE(h.Run(first, 1 << 20, false) == firstOut);
  EXPECT_TRUE(h.Run(w.Bits.Bytes, 1 << 20, true) == w.Expected);
}

// ---- Table sections ----

using Item = LzStreamWriter::PreCodeItem;

// Plain items for lengths, relative to zeros.
std::vector<Item> PlainItems(const std::vector<uint8_t>& lengths) {
  std::vector<Item> items;
  for (uint8_t l : lengths) items.push_back({l, 0});
  return items;
}

// A pre-code in which symbol k has length k + 1 and symbol 15 length 15.
std::vector<uint8_t> SkewedPreCode() {
  std::vector<uint8_t> pre(lz::kPreCodeSymbols, 0);
  for (int k = 0; k < 15; ++k) pre[k] = static_cast<uint8_t>(k + 1);
  pre[15] = 15;
  return pre;
}

TEST(LzDecoderTables, PreCodeLengthFifteenAndLongCodes) {
  LzStreamWriter w;
  w.NonSolidStart();
  w.TableSection(false, SkewedPreCode(), PlainItems(lztest::FullTableSet()));
  for (char c : std::string("fifteen")) w.Literal(static_cast<uint8_t>(c));
  w.Match(9, 7);
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  EXPECT_EQ(h.Run(w.Bits.Bytes, 100, false), Bytes("fifteenfifteenfi"));
}

TEST(LzDecoderTables, RunsStopAtTheEndOfTheLengths) {
  std::vector<uint8_t> lengths = lztest::FullTableSet();
  std::vector<uint8_t> replen = lztest::FlatLengths(24);
  std::copy(replen.begin(), replen.end(), lengths.begin() + lz::kRepeatLengthLengthsAt);
  std::vector<Item> items = PlainItems(lengths);
  items.resize(400);
  items.push_back({lz::kZerosLong, 127});  // 138 zeros, 4 of them fit
  std::vector<uint8_t> pre(lz::kPreCodeSymbols, 0);
  for (int s : {4, 5, 6, 8, 9, lz::kZerosLong}) pre[s] = 3;
  pre[0] = 2;

  LzStreamWriter w;
  w.NonSolidStart();
  w.TableSection(false, pre, items);
  w.Literal('r');
  w.Recent(0, 2);  // distance 0: the byte itself, length code 0
  w.Match(3, 1);
  w.Recent(0, 2 + 112);  // length code 23
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  std::vector<uint8_t> out = h.Run(w.Bits.Bytes, 1000, false);
  EXPECT_EQ(out.size(), 1u + 2 + 3 + 114);
  EXPECT_TRUE(out == w.Expected);
}

TEST(LzDecoderTables, DeltaLengthsWrapModulo16AndAddToZerosAfterANonSolidStart) {
  std::vector<uint8_t> lengths = lztest::FullTableSet();
  LzStreamWriter w;
  w.NonSolidStart();
  w.Tables(lengths, true, false);  // first block as changes: added to zeros
  w.Literal('d');
  w.EndOfBlock(true);
  // Changes 9 -> 8 and 8 -> 9 in the main table are sent as 15 and 1.
  std::vector<uint8_t> swapped = lengths;
  for (int i = 0; i < lz::kMainSymbols; ++i) swapped[i] = lengths[i] == 8 ? 9 : 8;
  w.Tables(swapped, true, false);  // an incomplete main code, enough for 'e' and 256
  w.Literal('e');
  w.EndOfBlock(false);
  ASSERT_EQ(w.Error, "");
  Harness h;
  EXPECT_EQ(h.Run(w.Bits.Bytes, 100, false), Bytes("de"));
}

TEST(LzDecoderTables, RepeatOfAMissingFirstLengthIsDamage) {
  LzStreamWriter w;
  w.NonSolidStart();
  std::vector<Item> items = {{lz::kRepeatPrevShort, 0}};
  std::vector<Item> rest = PlainItems(lztest::FullTableSet());
  items.insert(items.end(), rest.begin() + 3, rest.end());
  std::vector<uint8_t> pre(lz::kPreCodeSymbols, 0);
  for (int s : {4, 5, 6, 8, 9, lz::kRepeatPrevShort}) pre[s] = 3;
  w.TableSection(false, pre, items);
  w.Literal('n');
  w.EndOfBlock(false);
  Harness h;
  EXPECT_TRUE(h.Run(w.Bits.Bytes, 100, false).empty());
}

// ---- Damaged input and the interface ----

TEST(LzDecoderDamage, TruncatedAndFailingInputEndTheEntryEarly) {
  RandomLzStream generator(7);
  RandomEntry entry = generator.Entry(5000, false);
  for (size_t cut : {size_t(0), size_t(1), size_t(3), entry.Packed.size() / 2}) {
    Harness h;
    std::vector<uint8_t> packed(entry.Packed.begin(), entry.Packed.begin() + cut);
    std::vector<uint8_t> out = h.Run(packed, int64_t(entry.Expected.size()), false);
    EXPECT_LE(out.size(), entry.Expected.size());
    EXPECT_FALSE(out == entry.Expected) << cut;
  }
  Harness h;
  h.Io.FailReads = true;
  EXPECT_TRUE(h.Run(entry.Packed, int64_t(entry.Expected.size()), false).empty());
}

TEST(LzDecoderDamage, RandomBitFlipsStayInBounds) {
  RandomLzStream generator(11);
  RandomEntry entry = generator.Entry(3000, false);
  std::mt19937 rng(5);
  Harness h;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> packed = entry.Packed;
    for (int k = 0; k < 1 + round % 4; ++k) {
      size_t bit = rng() % (packed.size() * 8);
      packed[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    std::vector<uint8_t> out = h.Run(packed, int64_t(entry.Expected.size()) + 10, false);
    EXPECT_LE(out.size(), entry.Expected.size() + 10);
  }
}

TEST(LzDecoderInterface, OtherVersionsProduceNothingAndReadNothing) {
  RandomLzStream generator(3);
  RandomEntry entry = generator.Entry(100, false);
  for (int version : {0, 20, 26, 30, 35, 37}) {
    Harness h;
    EXPECT_TRUE(h.Run(entry.Packed, 1000, false, version).empty());
    EXPECT_EQ(h.Io.ReadCalls, 0);
  }
}

}  // namespace

// The archive writer's LZ entry encoder with filters: executables, bitmaps and
// audio packed with and without filters decode to the same bytes, and the
// filters make them smaller; the record writer follows the packed stream
// (continued by solid entries, started afresh by the others); entries above
// the whole-entry limit are streamed unfiltered without losing a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "pack/lz_entry_encoder.hpp"
#include "tests/streams/filter_samples.hpp"
#include "tests/streams/memory_lz_decoder.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace filter_samples;

Bytes Text(size_t size) {
  Bytes out;
  while (out.size() < size) {
    static const char kLine[] = "setup copies the program files into the chosen folder\n";
    out.insert(out.end(), kLine, kLine + sizeof(kLine) - 1);
  }
  out.resize(size);
  return out;
}

// Feeds data in pieces of chunk bytes; fails (-1) once failAt bytes are read.
Bytes Pack(LzEntryEncoder& encoder, const Bytes& data, bool* ok = nullptr, size_t failAt = SIZE_MAX,
           size_t chunk = 70000) {
  Bytes packed;
  size_t offset = 0;
  EntryReader read = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    if (offset >= failAt) return -1;
    size_t n = std::min({capacity, chunk, data.size() - offset, failAt - offset});
    if (n) memcpy(buffer, data.data() + offset, n);
    offset += n;
    return int64_t(n);
  };
  PackedSink sink = [&](const uint8_t* p, size_t n) { packed.insert(packed.end(), p, p + n); };
  bool result = encoder.Encode(read, sink);
  if (ok) *ok = result;
  EXPECT_EQ(offset, std::min(data.size(), failAt));  // every byte read once
  return packed;
}

uint64_t RecordsSent(const LzEntryEncoder& encoder) {
  return encoder.Encoder().Stats().MainSymbols[lz::kFilterRecord];
}

struct Sample {
  const char* Name;
  Bytes File;
};

std::vector<Sample> Samples() {
  return {{"pe32", MakePe(0x14C, 300000, 1)},
          {"pe64", MakePe(0x8664, 200000, 2)},
          {"bmp24", MakeBmp(301, 200, 3)},
          {"wav mono", MakeWav(1, 120000, 4)},
          {"wav stereo", MakeWav(2, 90000, 5)}};
}

TEST(PackFilterEntry, FilteredKindsRoundTripAndPackSmaller) {
  for (int level : {1, 3, 5}) {
    for (const Sample& s : Samples()) {
      MemoryLzDecoder decoder;
      LzEntryEncoder with(level, false), without(level, false, false);
      Bytes filtered = Pack(with, s.File), plain = Pack(without, s.File);
      EXPECT_GT(RecordsSent(with), 0u) << s.Name;
      EXPECT_EQ(RecordsSent(without), 0u) << s.Name;
      ASSERT_EQ(decoder.Run(filtered, s.File.size(), false), s.File) << s.Name << " " << level;
      ASSERT_EQ(decoder.Run(plain, s.File.size(), false), s.File) << s.Name << " " << level;
      EXPECT_LT(filtered.size(), plain.size() - plain.size() / 20)
          << s.Name << " level " << level << ": " << filtered.size() << " vs " << plain.size();
    }
  }
}

// Noise under a bitmap or audio header: the filters do not pay, and an
// archive that is not solid then keeps the entry unfiltered.
TEST(PackFilterEntry, FiltersThatDoNotPayAreLeftOut) {
  Bytes bmp = MakeBmp(200, 150, 7), wav = MakeWav(2, 50000, 8);
  std::mt19937 rng(9);
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = uint8_t(rng() % 3 ? 0 : rng());
  for (size_t i = 44; i < wav.size(); ++i) wav[i] = uint8_t(rng() % 3 ? 0 : rng());
  for (const Bytes* file : {&bmp, &wav}) {
    MemoryLzDecoder decoder;
    LzEntryEncoder with(3, false), without(3, false, false);
    Bytes filtered = Pack(with, *file), plain = Pack(without, *file);
    EXPECT_EQ(filtered, plain);
    ASSERT_EQ(decoder.Run(filtered, file->size(), false), *file);
  }
}

// One encoder for a run of entries, as zof a uses it. Solid: the records of
// later entries lean on the slots of earlier ones. Not solid: the decoder
// drops its filters at every entry, so the writer must start afresh too.
TEST(PackFilterEntry, RecordWriterFollowsTheStream) {
  std::vector<Sample> entries = Samples();
  entries.push_back({"text", Text(50000)});
  entries.push_back({"empty", {}});
  entries.push_back({"pe32 again", MakePe(0x14C, 100000, 9)});
  entries.push_back({"wav again", MakeWav(2, 20000, 10)});
  for (bool solid : {true, false}) {
    MemoryLzDecoder decoder;
    LzEntryEncoder encoder(3, solid);
    for (size_t i = 0; i < entries.size(); ++i) {
      Bytes packed = Pack(encoder, entries[i].File);
      ASSERT_EQ(decoder.Run(packed, entries[i].File.size(), solid && i > 0), entries[i].File)
          << entries[i].Name << (solid ? " solid" : "");
    }
  }
}

TEST(PackFilterEntry, LargeEntriesStreamUnfilteredAndReadFailuresSurface) {
  const Bytes wav = MakeWav(2, 100000, 6);
  MemoryLzDecoder decoder;
  LzEntryEncoder encoder(3, false);
  encoder.SetFilterWholeEntryLimit(150000);
  // Above the limit (and exactly one byte above it): no records, every byte kept.
  for (size_t size : {wav.size(), size_t(150001)}) {
    Bytes data(wav.begin(), wav.begin() + std::ptrdiff_t(size));
    Bytes packed = Pack(encoder, data);
    EXPECT_EQ(RecordsSent(encoder), 0u);
    ASSERT_EQ(decoder.Run(packed, data.size(), false), data) << size;
  }
  // At the limit the entry is still read whole and filtered.
  Bytes atLimit(wav.begin(), wav.begin() + 150000);
  Bytes packed = Pack(encoder, atLimit);
  EXPECT_GT(RecordsSent(encoder), 0u);
  ASSERT_EQ(decoder.Run(packed, atLimit.size(), false), atLimit);

  // A read error while the entry is being read whole, and one after the
  // encoder has gone on streaming: both reported.
  for (size_t failAt : {size_t(1000), size_t(120000), size_t(300000)}) {
    bool ok = true;
    Pack(encoder, wav, &ok, failAt);
    EXPECT_FALSE(ok) << failAt;
  }
}

}  // namespace

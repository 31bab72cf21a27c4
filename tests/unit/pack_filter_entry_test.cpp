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
#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A PE file whose code section looks like compiled code: short instruction
// patterns and near calls (E8 rel32) and jumps (E9 rel32) to a few hundred
// functions. Relative targets differ at every call site; absolute ones repeat.
Bytes MakePe(uint16_t machine, size_t codeSize, uint32_t seed) {
  Bytes f(0x400 + codeSize + 0x200, 0);
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, 0x80);
  memcpy(&f[0x80], "PE\0\0", 4);
  f[0x84] = uint8_t(machine);
  f[0x85] = uint8_t(machine >> 8);
  f[0x86] = 2;     // sections
  f[0x94] = 0xE0;  // optional header size
  const size_t table = 0x80 + 24 + 0xE0;
  memcpy(&f[table], ".text", 5);
  Put32(f, table + 16, uint32_t(codeSize));
  Put32(f, table + 20, 0x400);
  Put32(f, table + 36, 0x60000020);  // code, executable, readable
  memcpy(&f[table + 40], ".data", 5);
  Put32(f, table + 40 + 16, 0x200);
  Put32(f, table + 40 + 20, uint32_t(0x400 + codeSize));
  Put32(f, table + 40 + 36, 0x40000040);
  static const uint8_t kPatterns[][4] = {{0x55, 0x8B, 0xEC, 0x53}, {0x8B, 0x45, 0x08, 0x50},
                                         {0x83, 0xC4, 0x0C, 0x5D}, {0x33, 0xC0, 0xC3, 0x90},
                                         {0x6A, 0x00, 0xFF, 0x75}, {0x89, 0x46, 0x04, 0x5E}};
  std::mt19937 rng(seed);
  std::vector<uint32_t> functions(300);
  for (uint32_t& target : functions) target = rng() % uint32_t(codeSize);
  size_t i = 0x400;
  const size_t end = 0x400 + codeSize - 5;
  while (i < end) {
    if (rng() % 3 == 0) {
      f[i] = rng() % 4 == 0 ? 0xE9 : 0xE8;
      uint32_t target = functions[rng() % functions.size()];
      Put32(f, i + 1, target - uint32_t(i - 0x400 + 5));
      i += 5;
    } else {
      const uint8_t* p = kPatterns[rng() % 6];
      for (int k = 0; k < 4 && i < end; ++k) f[i++] = p[k];
    }
  }
  return f;
}

// A 24-bit bitmap of smooth gradients with a little noise.
Bytes MakeBmp(int width, int height, uint32_t seed) {
  const int stride = (width * 3 + 3) & ~3;
  Bytes f(54 + size_t(stride) * height, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(f.size()));
  Put32(f, 10, 54);
  Put32(f, 14, 40);
  Put32(f, 18, uint32_t(width));
  Put32(f, 22, uint32_t(height));
  f[26] = 1;
  f[28] = 24;
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &f[54 + size_t(y) * stride + size_t(x) * 3];
      const double s = std::sin(x / 23.0) * std::cos(y / 17.0);
      px[0] = uint8_t(int(x / 2 + 40 * s) + int(rng() % 4));
      px[1] = uint8_t(int(y / 2 + 60 * s) + int(rng() % 4));
      px[2] = uint8_t(int((x + y) / 3 + 30 * s) + int(rng() % 4));
    }
  }
  return f;
}

// 16-bit PCM: a chord per channel with a little noise.
Bytes MakeWav(int channels, size_t frames, uint32_t seed) {
  Bytes f(44 + frames * channels * 2, 0);
  memcpy(&f[0], "RIFF", 4);
  Put32(f, 4, uint32_t(f.size() - 8));
  memcpy(&f[8], "WAVEfmt ", 8);
  Put32(f, 16, 16);
  f[20] = 1;
  f[22] = uint8_t(channels);
  Put32(f, 24, 44100);
  Put32(f, 28, 44100u * channels * 2);
  f[32] = uint8_t(channels * 2);
  f[34] = 16;
  memcpy(&f[36], "data", 4);
  Put32(f, 40, uint32_t(frames * channels * 2));
  std::mt19937 rng(seed);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double t = double(i) / 44100;
      const double v = 6000 * std::sin(2 * M_PI * (220 + 110 * c) * t) +
                       3000 * std::sin(2 * M_PI * 331 * t) + int(rng() % 64) - 32;
      const int16_t s = int16_t(v);
      f[44 + (i * channels + c) * 2] = uint8_t(s);
      f[45 + (i * channels + c) * 2] = uint8_t(uint16_t(s) >> 8);
    }
  }
  return f;
}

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

struct Decoder {
  Decoder() : Io({}, 4096), Lz(Io) { Lz.AllocateWindow(); }
  Bytes Run(const Bytes& packed, size_t size, bool solid) {
    Io.SetInput(packed);
    Io.Output.clear();
    Lz.SetUnpackedSize(int64_t(size));
    Lz.Decode(29, solid);
    return Io.Output;
  }
  MemoryDecoderIo Io;
  LzDecoder Lz;
};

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
      Decoder decoder;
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
    Decoder decoder;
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
    Decoder decoder;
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
  Decoder decoder;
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

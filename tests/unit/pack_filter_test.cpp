// The packer's filters: standard program strings, numbers in records, forward
// transforms as exact inverses of the native ones, detection, and whole files
// through ApplyFilters and the decoder's filter queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "crypt/crc32.hpp"
#include "pack/filter_bit_writer.hpp"
#include "pack/filter_encoder.hpp"
#include "pack/filter_forward.hpp"
#include "pack/filter_programs.hpp"
#include "unpack/filter_machine.hpp"
#include "unpack/filter_queue.hpp"
#include "unpack/lz_tables.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Deterministic bytes for a given seed, so each failure can be reproduced.
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// The decoder's native transform over data (registers as a run sets them).
Bytes Native(FilterKind kind, const Bytes& data, uint32_t r0, uint32_t r1, uint32_t r6) {
  // The data is copied to address 0 of filter memory, with 4 spare bytes at the end. The registers
  // carry r0, r1, the global address, the data length and r6, the offset the native filter reads.
  Bytes memory(kFilterMemorySize + 4, 0);
  std::copy(data.begin(), data.end(), memory.begin());
  FilterRegisters regs = {{r0, r1, 0, kFilterGlobalAddress, uint32_t(data.size()), 0, r6}};
  // The result is read back from the output position and size that the filter leaves in global
  // memory, so the size is set beforehand to the input length.
  StoreLe32(memory.data() + kFilterGlobalAddress + kGlobalOutputSize, uint32_t(data.size()));
  RunNativeFilter(kind, memory.data(), regs);
  uint32_t pos = LoadLe32(memory.data() + kFilterGlobalAddress + kGlobalOutputPos);
  uint32_t size = LoadLe32(memory.data() + kFilterGlobalAddress + kGlobalOutputSize);
  return Bytes(memory.begin() + pos, memory.begin() + pos + size);
}

TEST(PackFilter, StandardProgramsAreRecognised) {
  FilterMachine machine;
  // Each standard program must match its recorded length and CRC, and its first byte must be the
  // XOR of all the other bytes. Parsed, it gives two commands, the first a native call whose
  // operand is the filter kind.
  for (const StandardFilter& f : kStandardFilters) {
    const Bytes& code = StandardProgramCode(f.Kind);
    ASSERT_EQ(code.size(), f.CodeLength);
    EXPECT_EQ(Crc32(code.data(), code.size()), f.Crc);
    uint8_t x = 0;
    for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
    EXPECT_EQ(code[0], x);
    FilterProgram program;
    machine.Parse(code.data(), uint32_t(code.size()), program);
    ASSERT_EQ(program.CommandCount, 2u);
    EXPECT_EQ(program.Commands[0].Opcode, kOpNative);
    EXPECT_EQ(program.Commands[0].Op1.Value, uint32_t(f.Kind));
  }
  // The solver works for other content and targets (the system is singular
  // for some positions of the solved bytes; then another position is used).
  Bytes code = Random(100, 5);
  // SolveStandardProgram rewrites bytes at `at` so that both the CRC and the XOR byte come out
  // right. When it fails for a position, the next position is tried.
  size_t at = 1;
  while (at < 90 && !SolveStandardProgram(code, at, 0x12345678)) ++at;
  ASSERT_LT(at, 90u);
  EXPECT_EQ(Crc32(code.data(), code.size()), 0x12345678u);
  uint8_t check = 0;
  for (size_t i = 1; i < code.size(); ++i) check ^= code[i];
  EXPECT_EQ(code[0], check);
}

// WriteNumber picks the shortest form. Values to 15 take 6 bits and values to 255 take 10.
// 0xFFFFFF00 to 0xFFFFFFFF take 14, values to 0xFFFF take 18, and all others 34. 0xFFFFFEFF misses
// the 14-bit band because its upper 24 bits are not all ones.
TEST(PackFilter, NumbersRoundTripInTheirShortestForm) {
  struct Case {
    uint32_t v;
    size_t bits;
  } cases[] = {{0, 6},           {15, 6},          {16, 10},        {255, 10},
               {0xFFFFFFFF, 14}, {0xFFFFFF00, 14}, {256, 18},       {0xFFFF, 18},
               {0x10000, 34},    {0xFFFFFEFF, 34}, {0x12345678, 34}};
  FilterBitWriter w;
  for (const Case& c : cases) {
    size_t before = w.BitCount();
    w.WriteNumber(c.v);
    EXPECT_EQ(w.BitCount() - before, c.bits) << c.v;
  }
  FilterBitReader r;
  r.Load(w.Bytes().data(), w.Bytes().size());
  for (const Case& c : cases) EXPECT_EQ(r.ReadNumber(), c.v);
}

TEST(PackFilter, ForwardTransformsInvertTheNativeOnes) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    Bytes data = Random(20000 + seed, seed);
    // E8 and E9 bytes are planted every 11 bytes. Some have a 0 or 0xFF top address byte, so calls
    // both near and far are encoded.
    for (size_t i = 0; i + 5 < data.size(); i += 11) {
      data[i] = 0xE8 + (i & 1);
      if (i % 3 == 0) data[i + 4] = 0;
      if (i % 3 == 1) data[i + 4] = 0xFF;
    }
    // The large offsets make the address arithmetic wrap around 32 bits.
    for (uint32_t offset : {0u, 12345u, 0xFFFFFFu, 0x7FFF0000u}) {
      for (bool jumps : {false, true}) {
        Bytes f = data;
        ASSERT_TRUE(X86Encode(f.data(), uint32_t(f.size()), offset, jumps));
        FilterKind kind = jumps ? FilterKind::X86CallsJumps : FilterKind::X86Calls;
        EXPECT_EQ(Native(kind, f, 0, 0, offset), data) << offset;
      }
    }
    // IA-64: random bundles, many with branch opcodes.
    Bytes ia = Random(16 * 1000 + seed, seed + 10);
    for (size_t i = 0; i + 19 <= ia.size(); i += 16) {  // field writes touch 4 bytes
      // The low five bits of the bundle's first byte cycle through 0x10 to 0x1F. The two 4-bit
      // fields are then set to 5, or alternately to 1.
      ia[i] = uint8_t((ia[i] & 0xE0) | (0x10 + (i / 16) % 16));
      Ia64SetBits(&ia[i], 124, 4, 5);
      Ia64SetBits(&ia[i], 83, 4, (i / 16) % 2 ? 5 : 1);
    }
    for (uint32_t offset : {0u, 0x1230u, 0xFFFFFFF0u}) {
      Bytes f = ia;
      ASSERT_TRUE(Ia64Encode(f.data(), uint32_t(f.size()), offset));
      // At least one branch must have changed, or the round trip would prove nothing.
      EXPECT_NE(f, ia);
      EXPECT_EQ(Native(FilterKind::Ia64, f, 0, 0, offset), ia);
    }
    Bytes out;
    // Channel counts up to 13 cover interleaving that does not divide 5000 evenly. The native run
    // takes the channel count in r0.
    for (uint32_t channels : {1u, 2u, 3u, 4u, 13u}) {
      ASSERT_TRUE(DeltaEncode(data.data(), 5000, channels, out));
      EXPECT_EQ(Native(FilterKind::Delta, out, channels, 0, 0),
                Bytes(data.begin(), data.begin() + 5000));
      ASSERT_TRUE(AudioEncode(data.data(), 5000, channels, out));
      EXPECT_EQ(Native(FilterKind::Audio, out, channels, 0, 0),
                Bytes(data.begin(), data.begin() + 5000));
    }
    // The native RGB run takes width + 3 in r0 and the red position in r1, while the forward side
    // is given the width as is.
    for (uint32_t width : {3u, 12u, 300u}) {
      for (uint32_t posR : {0u, 1u, 2u}) {
        ASSERT_TRUE(RgbEncode(data.data(), 6000, width, posR, out));
        EXPECT_EQ(Native(FilterKind::Rgb, out, width + 3, posR, 0),
                  Bytes(data.begin(), data.begin() + 6000));
      }
    }
    EXPECT_FALSE(RgbEncode(data.data(), 6000, 10, 0, out));  // not a whole number of pixels
    ASSERT_TRUE(TextCaseEncode(data.data(), 6000, out));
    EXPECT_EQ(Native(FilterKind::TextCase, out, 0, 0, 0), Bytes(data.begin(), data.begin() + 6000));
  }
  // Smooth audio really gets smaller residues.
  Bytes wave(8000);
  // On a slow sine, prediction leaves residues within ±2 (bytes 0–2 or 254–255) for more than 90%
  // of the samples.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = uint8_t(128 + 100 * std::sin(double(i) / 40));
  Bytes coded;
  ASSERT_TRUE(AudioEncode(wave.data(), uint32_t(wave.size()), 1, coded));
  size_t small = 0;
  for (uint8_t b : coded) small += (b <= 2 || b >= 254);
  EXPECT_GT(small, coded.size() * 9 / 10);
}

// Builds files with headers our detection reads.
Bytes MakeBmp(int width, int height, int bits) {
  // Rows are padded to 4 bytes. At 24 bits, width 100 gives 300 bytes with no padding, while 101
  // gives 303 padded to 304. The cases below expect the padded file to get Delta instead of RGB.
  int stride = ((width * bits / 8) + 3) & ~3;
  Bytes f(54 + size_t(stride) * height, 0);
  f[0] = 'B';
  f[1] = 'M';
  StoreLe32(&f[10], 54);
  StoreLe32(&f[14], 40);
  StoreLe32(&f[18], uint32_t(width));
  StoreLe32(&f[22], uint32_t(height));
  f[26] = 1;
  f[28] = uint8_t(bits);
  for (int y = 0; y < height; ++y) {
    // Each byte depends on x % 3, so the three colour channels differ and a per-channel filter has
    // something to gain.
    for (int x = 0; x < stride; ++x) f[54 + y * stride + x] = uint8_t(x * 3 + y * 5 + (x % 3) * 40);
  }
  return f;
}

Bytes MakeWav(int channels, size_t frames) {
  // A 44-byte header of RIFF, fmt and data chunks. Format 1, the channel count, the block size and
  // 16 bits per sample are set; the rate fields stay 0.
  Bytes f(44 + frames * channels * 2, 0);
  memcpy(&f[0], "RIFF", 4);
  memcpy(&f[8], "WAVEfmt ", 8);
  StoreLe32(&f[16], 16);
  f[20] = 1;
  f[22] = uint8_t(channels);
  f[32] = uint8_t(channels * 2);
  f[34] = 16;
  memcpy(&f[36], "data", 4);
  StoreLe32(&f[40], uint32_t(frames * channels * 2));
  for (size_t i = 0; i < frames * channels; ++i) {
    int16_t s = int16_t(8000 * std::sin(double(i) / 50));
    f[44 + 2 * i] = uint8_t(s);
    f[45 + 2 * i] = uint8_t(s >> 8);
  }
  return f;
}

Bytes MakePe(uint16_t machine, size_t codeSize) {
  Bytes f(0x400 + codeSize + 0x200, 0);
  f[0] = 'M';
  f[1] = 'Z';
  // The PE header sits at 0x80. The section table follows its 4-byte signature, the 20-byte file
  // header and the 0xE0-byte optional header.
  StoreLe32(&f[0x3C], 0x80);
  memcpy(&f[0x80], "PE\0\0", 4);
  f[0x84] = uint8_t(machine);
  f[0x85] = uint8_t(machine >> 8);
  f[0x86] = 2;     // sections
  f[0x94] = 0xE0;  // optional header size
  size_t table = 0x80 + 24 + 0xE0;
  // Size and file offset of the code section, at +16 and +20 of the entry. Its characteristics
  // mark it as code.
  StoreLe32(&f[table + 16], uint32_t(codeSize));
  StoreLe32(&f[table + 20], 0x400);
  StoreLe32(&f[table + 36], 0x60000020);
  StoreLe32(&f[table + 40 + 16], 0x200);
  StoreLe32(&f[table + 40 + 20], uint32_t(0x400 + codeSize));
  StoreLe32(&f[table + 40 + 36], 0x40000040);  // data
  std::mt19937 rng(7);
  // About one byte in five is E8, so the file looks rich in calls.
  for (size_t i = 0x400; i < 0x400 + codeSize; ++i) f[i] = uint8_t(rng() % 5 == 0 ? 0xE8 : rng());
  return f;
}

// Decodes a filtered stream as the LZ decoder would: records at their
// positions, then one flush.
Bytes DecodeFiltered(FilterQueue& q, const FilteredStream& fs) {
  // The window is static and reused for every call. It is sized like the LZ decoder's window.
  static Bytes window(lz::kWindowSize);
  struct Sink final : FilterOutput {
    Bytes out;
    const uint8_t* w;
    void WriteWindow(uint32_t from, uint32_t to) override {
      out.insert(out.end(), w + from, w + to);
    }
    void WriteFiltered(const uint8_t* d, uint32_t n) override { out.insert(out.end(), d, d + n); }
    int64_t Produced() const override { return int64_t(out.size()); }
  } sink;
  sink.w = window.data();
  for (const auto& r : fs.Records) {
    // The low three bits give the length of the record body. Values 0–5 mean 1–6 bytes, 6 means
    // the next byte + 7, and 7 means the next two bytes, high byte first.
    uint32_t first = r.Bytes[0], length = (first & 7) + 1, at = 1;
    if (length == 7)
      length = r.Bytes[at++] + 7u;
    else if (length == 8)
      length = r.Bytes[1] * 256u + r.Bytes[2], at = 3;
    EXPECT_EQ(r.Bytes.size(), at + length);
    // Each record is queued at its stream position before the data arrives, as the LZ decoder
    // would meet it.
    EXPECT_TRUE(q.AddRecord(first, r.Bytes.data() + at, length, uint32_t(r.At), 0));
  }
  std::copy(fs.Data.begin(), fs.Data.end(), window.begin());
  q.Flush(window.data(), 0, uint32_t(fs.Data.size()), sink);
  return sink.out;
}

TEST(PackFilter, DetectedFilesRoundTripThroughTheQueue) {
  struct Case {
    const char* name;
    Bytes file;
    FilterKind kind;
  } cases[] = {
      {"pe32", MakePe(0x14C, 0x50000), FilterKind::X86CallsJumps},
      {"pe64", MakePe(0x8664, 0x1000), FilterKind::X86CallsJumps},
      {"ia64", MakePe(0x200, 0x2000), FilterKind::Ia64},
      {"bmp24", MakeBmp(100, 300, 24), FilterKind::Rgb},
      {"bmp24 padded", MakeBmp(101, 50, 24), FilterKind::Delta},
      {"bmp32", MakeBmp(64, 64, 32), FilterKind::Delta},
      {"wav", MakeWav(2, 70000), FilterKind::Audio},
  };
  FilterRecordWriter records;  // one stream: solid entries share the slots
  FilterQueue queue;
  for (const Case& c : cases) {
    std::vector<FilterBlock> blocks = FindFilterBlocks(c.file.data(), c.file.size());
    ASSERT_FALSE(blocks.empty()) << c.name;
    EXPECT_EQ(blocks[0].Kind, c.kind) << c.name;
    // All entries go through one record writer and one queue. Later files reuse the filter slots
    // set up by earlier ones.
    FilteredStream fs = ApplyFilters(c.file.data(), c.file.size(), blocks, records);
    // One record per block, and the filtered data keeps the file's length but must differ from it.
    EXPECT_EQ(fs.Records.size(), blocks.size()) << c.name;
    EXPECT_EQ(fs.Data.size(), c.file.size());
    EXPECT_NE(fs.Data, c.file) << c.name;
    EXPECT_EQ(DecodeFiltered(queue, fs), c.file) << c.name;
  }
  EXPECT_EQ(queue.SlotCount(), 5u);  // E8/E9, IA-64, RGB, delta, audio
  Bytes text(1000, 'a');
  EXPECT_TRUE(FindFilterBlocks(text.data(), text.size()).empty());
}

// x86-like code: short instruction patterns and near calls to a few hundred
// places in the same code.
Bytes MakeCode(size_t size, uint32_t seed) {
  static const uint8_t kPatterns[][4] = {{0x55, 0x8B, 0xEC, 0x53},
                                         {0x8B, 0x45, 0x08, 0x50},
                                         {0x83, 0xC4, 0x0C, 0x5D},
                                         {0x33, 0xC0, 0xC3, 0x90}};
  std::mt19937 rng(seed);
  std::vector<uint32_t> targets(300);
  // The 300 targets are fixed per seed, so many calls share a destination.
  for (uint32_t& t : targets) t = rng() % uint32_t(size);
  Bytes code;
  while (code.size() + 5 <= size) {
    if (rng() % 4 == 0) {
      code.push_back(0xE8);
      code.resize(code.size() + 4);
      // The displacement counts from the end of the 5-byte call, as an x86 near call does.
      // Unsigned subtraction wraps when the target lies behind the call.
      StoreLe32(&code[code.size() - 4], targets[rng() % targets.size()] - uint32_t(code.size()));
    } else {
      const uint8_t* p = kPatterns[rng() % 4];
      code.insert(code.end(), p, p + 4);
    }
  }
  code.resize(size, 0x90);
  return code;
}

// Without headers, code is found by its calls; the windows around it stay
// out, and text or noise has no code at all.
TEST(PackFilter, CodeWithoutHeadersIsFoundByItsCalls) {
  Bytes text;
  while (text.size() < 200000) {
    static const char kLine[] = "the setup program copies these files, then runs\n";
    text.insert(text.end(), kLine, kLine + sizeof(kLine) - 1);
  }
  Bytes file = text;
  const size_t codeStart = file.size(), codeSize = 0x50000;
  Bytes code = MakeCode(codeSize, 4);
  file.insert(file.end(), code.begin(), code.end());
  file.insert(file.end(), text.begin(), text.end());

  std::vector<FilterBlock> blocks = FindFilterBlocks(file.data(), file.size());
  ASSERT_FALSE(blocks.empty());
  const uint64_t window = 0x10000;
  // The code starts just after the text. The first block may start at most one 64 KB window early
  // (rounded down) or one window late. The last block may end within one window of the code's end.
  EXPECT_GE(blocks.front().Start, codeStart / window * window);
  EXPECT_LE(blocks.front().Start, codeStart + window);
  EXPECT_GE(blocks.back().Start + blocks.back().Length, codeStart + codeSize - window);
  EXPECT_LE(blocks.back().Start + blocks.back().Length, codeStart + codeSize + window);
  // Blocks follow each other without gaps, are all of the calls-and-jumps kind, and each stays
  // under the in-place block limit.
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].Kind, FilterKind::X86CallsJumps);
    EXPECT_LT(blocks[i].Length, kFilterMaxInPlaceBlock);
    if (i > 0) {
      EXPECT_EQ(blocks[i].Start, blocks[i - 1].Start + blocks[i - 1].Length);
    }
  }
  EXPECT_TRUE(FindFilterBlocks(text.data(), text.size()).empty());
  Bytes noise = Random(300000, 5);
  EXPECT_TRUE(FindFilterBlocks(noise.data(), noise.size()).empty());
}

// The choice by a packed sample: a filter where one pays, all blocks of the
// file with its kind; nothing for noise under a bitmap or sound header.
TEST(PackFilter, ChoiceKeepsOnlyFiltersThatPay) {
  Bytes noisyBmp = MakeBmp(300, 200, 24), noisyWav = MakeWav(2, 60000);
  std::mt19937 rng(6);
  // Fully random pixels and samples still have headers that FindFilterBlocks accepts, but no
  // filter makes them pack smaller.
  for (size_t i = 54; i < noisyBmp.size(); ++i) noisyBmp[i] = uint8_t(rng());
  for (size_t i = 44; i < noisyWav.size(); ++i) noisyWav[i] = uint8_t(rng());
  Bytes code = MakeCode(0x80000, 7);
  struct Case {
    const char* Name;
    Bytes File;
    std::vector<FilterKind> Kinds;  // empty: no filter
  } cases[] = {
      {"bmp", MakeBmp(300, 400, 24), {FilterKind::Rgb, FilterKind::Delta}},
      {"wav", MakeWav(2, 60000), {FilterKind::Audio, FilterKind::Delta}},
      {"code", code, {FilterKind::X86Calls, FilterKind::X86CallsJumps}},
      {"noisy bmp", noisyBmp, {}},
      {"noisy wav", noisyWav, {}},
  };
  for (const Case& c : cases) {
    std::vector<FilterBlock> found = FindFilterBlocks(c.File.data(), c.File.size());
    ASSERT_FALSE(found.empty()) << c.Name;
    // DetectFilterBlocks either keeps every found block at the same place, all with one kind from
    // the allowed list, or returns nothing.
    std::vector<FilterBlock> chosen = DetectFilterBlocks(c.File.data(), c.File.size());
    if (c.Kinds.empty()) {
      EXPECT_TRUE(chosen.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(chosen.size(), found.size()) << c.Name;
    EXPECT_NE(std::find(c.Kinds.begin(), c.Kinds.end(), chosen[0].Kind), c.Kinds.end()) << c.Name;
    for (size_t i = 0; i < chosen.size(); ++i) {
      EXPECT_EQ(chosen[i].Kind, chosen[0].Kind) << c.Name;
      EXPECT_EQ(chosen[i].Start, found[i].Start) << c.Name;
      EXPECT_EQ(chosen[i].Length, found[i].Length) << c.Name;
    }
  }
}

}  // namespace

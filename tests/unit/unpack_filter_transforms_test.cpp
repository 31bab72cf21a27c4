// The native transforms: hand-computed results, and equality with programs of
// our own run through the interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/streams/filter_programs.hpp"
#include "unpack/filter_machine.hpp"

using namespace fasm;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs native transform `kind` over data with the registers as a run sets them
// (R3, R4 and the global area preset); returns the output.
Bytes Native(FilterKind kind, const Bytes& data, uint32_t r0 = 0, uint32_t r1 = 0,
             uint32_t r6 = 0) {
  Bytes memory(kFilterMemorySize + 4, 0);
  std::copy(data.begin(), data.end(), memory.begin());
  FilterRegisters regs = {{r0, r1, 0, kFilterGlobalAddress, uint32_t(data.size()), 0, r6}};
  StoreLe32(memory.data() + kFilterGlobalAddress + kGlobalOutputSize, uint32_t(data.size()));
  RunNativeFilter(kind, memory.data(), regs);
  uint32_t pos = LoadLe32(memory.data() + kFilterGlobalAddress + kGlobalOutputPos);
  uint32_t size = LoadLe32(memory.data() + kFilterGlobalAddress + kGlobalOutputSize);
  return Bytes(memory.begin() + pos, memory.begin() + pos + size);
}

// Runs byte code over data as a queued entry would.
Bytes Interpreted(const Bytes& code, const Bytes& data, uint32_t r0 = 0, uint32_t r1 = 0,
                  int64_t produced = 0) {
  static FilterMachine m;
  m.EnsureMemory();
  FilterProgram program;
  m.Parse(code.data(), uint32_t(code.size()), program);
  EXPECT_EQ(program.Commands[0].Opcode == kOpNative, false);
  FilterEntry e;
  e.Program = &program;
  e.StaticData = program.StaticData.Data();
  e.StaticSize = uint32_t(program.StaticData.Size());
  e.InitRegs[0] = r0;
  e.InitRegs[1] = r1;
  e.InitRegs[3] = kFilterGlobalAddress;
  e.InitRegs[4] = uint32_t(data.size());
  e.GlobalData.Resize(kFilterFixedGlobalSize);
  for (int i = 0; i < 7; ++i) StoreLe32(e.GlobalData.Data() + 4 * i, e.InitRegs[i]);
  StoreLe32(e.GlobalData.Data() + kGlobalOutputSize, uint32_t(data.size()));
  // Zeroed as Native's memory: with rows that are not whole pixels the RGB
  // transform reads output bytes of later channels before writing them.
  memset(m.Memory, 0, kFilterMemorySize);
  m.SetMemory(0, data.data(), uint32_t(data.size()));
  m.Run(e, produced);
  return Bytes(m.Memory + e.OutputPos, m.Memory + e.OutputPos + e.OutputSize);
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

TEST(FilterTransforms, X86HandComputed) {
  Bytes data = {
      0xE8, 0x10, 0x00, 0x00, 0x00,  // positive, small: a - cur (cur = 1 + 100)
      0xE8, 0xF0, 0xFF, 0xFF, 0xFF,  // -16, cur = 106: a + 0x1000000
      0xE8, 0x00, 0xFF, 0xFF, 0xFF,  // -256 + 111 < 0: unchanged
      0xE8, 0x00, 0x00, 0x00, 0x01,  // >= 0x1000000: unchanged
      0xE9, 0x10, 0x00, 0x00, 0x00,  // E9 only with the jumps transform
      0x90, 0x90, 0x90, 0x90, 0x90,
  };
  Bytes calls = Native(FilterKind::X86Calls, data, 0, 0, 100);
  EXPECT_EQ(LoadLe32(&calls[1]), 0x10u - 101);
  EXPECT_EQ(LoadLe32(&calls[6]), 0xFFFFFFF0u + 0x1000000u);
  EXPECT_EQ(LoadLe32(&calls[11]), 0xFFFFFF00u);
  EXPECT_EQ(LoadLe32(&calls[16]), 0x01000000u);
  EXPECT_EQ(LoadLe32(&calls[21]), 0x10u);
  Bytes jumps = Native(FilterKind::X86CallsJumps, data, 0, 0, 100);
  EXPECT_EQ(LoadLe32(&jumps[21]), 0x10u - 121);

  // The last opcode considered sits at size - 5; fewer than 5 bytes: nothing.
  Bytes tail = {0x90, 0xE8, 1, 0, 0, 0, 0xE8, 1, 0, 0};
  Bytes out = Native(FilterKind::X86Calls, tail);
  EXPECT_EQ(LoadLe32(&out[2]), 1u - 2);
  EXPECT_EQ(out[7], 1);
  for (Bytes small : {Bytes{0xE8, 1, 0, 0}, Bytes{0xE8, 1, 0}, Bytes{}}) {
    EXPECT_EQ(Native(FilterKind::X86Calls, small), small);
  }
}

TEST(FilterTransforms, SplitTransformsHandComputed) {
  EXPECT_EQ(Native(FilterKind::Delta, {1, 2, 3, 4}, 2), (Bytes{0xFF, 0xFD, 0xFD, 0xF9}));
  EXPECT_EQ(Native(FilterKind::Delta, {1, 2, 3}, 0), (Bytes{0, 0, 0}));  // no channels
  // Text case: 2 2 gives 2, 2 x gives x - 32.
  EXPECT_EQ(Native(FilterKind::TextCase, {2, 2, 2, 0x61, 'x', 2, 0x7A}),
            (Bytes{2, 0x41, 'x', 0x5A}));
  // RGB without a row above: the channels (sent one after the other) are
  // running differences, 1 3 2 3 4 5, then green is added to its neighbours.
  EXPECT_EQ(Native(FilterKind::Rgb, {0xFF, 0xFE, 0xFD, 0xFF, 0xFE, 0xFD}, 3 + 300, 0),
            (Bytes{4, 3, 5, 7, 4, 9}));
  // Audio: the first samples of a channel are predicted from 0.
  Bytes audio = Native(FilterKind::Audio, {0xF0, 0x01}, 1);
  EXPECT_EQ(audio[0], 0x10);
}

TEST(FilterTransforms, Ia64HandComputed) {
  // Template 0x10: only slot 2 can branch; its opcode (4 bits at 124) is 5 and
  // its 20-bit target field (at bit 100) loses offset / 16.
  Bytes bundle(32, 0);
  bundle[0] = 0x10;
  auto set = [&](uint32_t bit, uint32_t n, uint32_t v) { Ia64SetBits(bundle.data(), bit, n, v); };
  set(124, 4, 5);
  set(100, 20, 0x12345);
  Bytes out = Native(FilterKind::Ia64, bundle, 0, 0, 0x20);
  EXPECT_EQ(Ia64GetBits(out.data(), 100, 20), 0x12343u);
  EXPECT_EQ(Ia64GetBits(out.data(), 124, 4), 5u);
  // Template 0x12 adds slot 1 (bit 46 + 37 = 83): its opcode is 0, unchanged.
  bundle[0] = 0x12;
  set(59, 20, 0x777);
  out = Native(FilterKind::Ia64, bundle, 0, 0, 0x20);
  EXPECT_EQ(Ia64GetBits(out.data(), 59, 20), 0x777u);
  EXPECT_EQ(Ia64GetBits(out.data(), 100, 20), 0x12343u);
}

TEST(FilterTransforms, OurProgramsMatchTheNativeTransforms) {
  // x86-like data with many E8/E9 bytes and operands of every case.
  Bytes code = Random(5000, 1);
  for (size_t i = 0; i + 5 < code.size(); i += 7) {
    code[i] = (i / 7) % 3 == 0 ? 0xE9 : 0xE8;
    if (i % 2) code[i + 4] = (i % 4 == 1) ? 0x00 : 0xFF;
  }
  for (uint32_t offset : {0u, 3000u, 0x7FFFFFF0u}) {
    for (bool jumps : {false, true}) {
      FilterKind kind = jumps ? FilterKind::X86CallsJumps : FilterKind::X86Calls;
      EXPECT_EQ(Interpreted(X86Program(jumps), code, 0, 0, offset),
                Native(kind, code, 0, 0, offset))
          << offset << " " << jumps;
    }
  }
  // Markers far apart (long runs are passed a word at a time) and near the
  // end of blocks of every small size, where the last four bytes are no
  // operand start.
  Bytes sparse = Random(3000, 2);
  for (uint8_t& b : sparse) b &= 0x7F;
  for (size_t i = 0, gap = 0; i < sparse.size(); i += 1 + gap, gap = (gap * 7 + 3) % 41) {
    sparse[i] = gap % 2 ? 0xE9 : 0xE8;
  }
  for (size_t size = 5; size < 40; ++size) {
    for (size_t at : {size - 1, size - 4, size - 5, size / 2}) {
      Bytes block(sparse.begin(), sparse.begin() + size);
      for (uint8_t& b : block) b &= 0x7F;
      block[at] = 0xE8;
      EXPECT_EQ(Interpreted(X86Program(false), block), Native(FilterKind::X86Calls, block))
          << size << " " << at;
    }
  }
  for (bool jumps : {false, true}) {
    FilterKind kind = jumps ? FilterKind::X86CallsJumps : FilterKind::X86Calls;
    EXPECT_EQ(Interpreted(X86Program(jumps), sparse), Native(kind, sparse)) << jumps;
  }
  // Delta: every channel count the native transform restores side by side and
  // one it does not, sizes that leave a partial last row or fewer bytes than
  // channels.
  for (uint32_t channels : {1u, 2u, 3u, 4u, 7u}) {
    for (size_t size : {3001u, 3002u, 3003u, 1u, 2u, 3u}) {
      Bytes data = Random(size, channels);
      EXPECT_EQ(Interpreted(DeltaProgram(), data, channels),
                Native(FilterKind::Delta, data, channels))
          << channels << " " << size;
    }
  }
  Bytes text = Random(4000, 9);
  for (size_t i = 0; i < text.size(); i += 5) text[i] = 2;
  EXPECT_EQ(Interpreted(TextCaseProgram(), text), Native(FilterKind::TextCase, text));
  // Audio: the native transform restores two channels side by side and
  // adapts after sample 0, 32, 64...: sizes that cut a channel short by one
  // sample or end right at (or next to) an adaptation, odd channel counts,
  // more channels than bytes.
  struct AudioCase {
    uint32_t Size, Channels;
  } audioCases[] = {{6000, 1}, {6000, 2}, {6001, 2}, {6002, 4}, {4001, 3}, {2503, 5},
                    {33, 1},   {66, 2},   {65, 2},   {67, 2},   {1, 1},    {5, 9}};
  for (const AudioCase& c : audioCases) {
    // Audio-like data: a smooth wave plus noise, so the predictor adapts.
    Bytes wave = Random(c.Size, c.Channels + 20);
    for (size_t i = 0; i < wave.size(); ++i)
      wave[i] = uint8_t(wave[i] % 9 + (i * 5 / c.Channels) % 64);
    EXPECT_EQ(Interpreted(AudioProgram(), wave, c.Channels),
              Native(FilterKind::Audio, wave, c.Channels))
        << c.Size << " " << c.Channels;
  }
  Bytes bundles = Random(16 * 400, 30);
  for (size_t i = 0; i + 19 <= bundles.size(); i += 16) {  // field writes touch 4 bytes
    bundles[i] = uint8_t((bundles[i] & 0xE0) | ((i / 16) % 32));
    for (uint32_t bit : {42u, 83u, 124u}) {
      if ((i / 16) % 3 != 0) Ia64SetBits(&bundles[i], bit, 4, 5);
    }
  }
  for (uint32_t offset : {0u, 0x4560u}) {
    EXPECT_EQ(Interpreted(Ia64Program(), bundles, 0, 0, offset),
              Native(FilterKind::Ia64, bundles, 0, 0, offset));
  }
  // RGB: rows of whole pixels go three channels side by side, other widths
  // (and hostile ones: 0, negative, past the block) one channel after the
  // other; sizes with a partial last pixel.
  struct RgbCase {
    uint32_t Size, Width;
  } rgbCases[] = {{1800, 3},  {1800, 30}, {1800, 600},        {1801, 30}, {1802, 6},
                  {1800, 4},  {1800, 32}, {1800, 1},          {1800, 0},  {100, 99},
                  {100, 102}, {2, 3},     {1800, 0xFFFFFFFAu}};
  for (const RgbCase& c : rgbCases) {
    for (uint32_t posR : {0u, 1u, 2u}) {
      Bytes image = Random(c.Size, c.Width + posR);
      EXPECT_EQ(Interpreted(RgbProgram(), image, c.Width + 3, posR),
                Native(FilterKind::Rgb, image, c.Width + 3, posR))
          << c.Size << " " << c.Width << " " << posR;
    }
  }
}

}  // namespace

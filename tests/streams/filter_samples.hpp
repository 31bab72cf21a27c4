// Files that the packer's filters work on, made by test code: a PE file
// whose code section looks like compiled code, a 24-bit bitmap of smooth
// gradients and 16-bit PCM sound, each with a little noise.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/encoding.hpp"

namespace filter_samples {

using Bytes = std::vector<uint8_t>;

// A PE file whose code section looks like compiled code: short instruction
// patterns and near calls (E8 rel32) and jumps (E9 rel32) to a few hundred
// functions. Relative targets differ at every call site; absolute ones repeat.
inline Bytes MakePe(uint16_t machine, size_t codeSize, uint32_t seed) {
  Bytes f(0x400 + codeSize + 0x200, 0);
  f[0] = 'M';
  f[1] = 'Z';
  StoreLe32(f, 0x3C, 0x80);
  memcpy(&f[0x80], "PE\0\0", 4);
  f[0x84] = uint8_t(machine);
  f[0x85] = uint8_t(machine >> 8);
  f[0x86] = 2;     // sections
  f[0x94] = 0xE0;  // optional header size
  const size_t table = 0x80 + 24 + 0xE0;
  memcpy(&f[table], ".text", 5);
  StoreLe32(f, table + 16, uint32_t(codeSize));
  StoreLe32(f, table + 20, 0x400);
  StoreLe32(f, table + 36, 0x60000020);  // code, executable, readable
  memcpy(&f[table + 40], ".data", 5);
  StoreLe32(f, table + 40 + 16, 0x200);
  StoreLe32(f, table + 40 + 20, uint32_t(0x400 + codeSize));
  StoreLe32(f, table + 40 + 36, 0x40000040);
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
      StoreLe32(f, i + 1, target - uint32_t(i - 0x400 + 5));
      i += 5;
    } else {
      const uint8_t* p = kPatterns[rng() % 6];
      for (int k = 0; k < 4 && i < end; ++k) f[i++] = p[k];
    }
  }
  return f;
}

// A 24-bit bitmap of smooth gradients with a little noise.
inline Bytes MakeBmp(int width, int height, uint32_t seed) {
  const int stride = (width * 3 + 3) & ~3;
  Bytes f(54 + size_t(stride) * height, 0);
  f[0] = 'B';
  f[1] = 'M';
  StoreLe32(f, 2, uint32_t(f.size()));
  StoreLe32(f, 10, 54);
  StoreLe32(f, 14, 40);
  StoreLe32(f, 18, uint32_t(width));
  StoreLe32(f, 22, uint32_t(height));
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
inline Bytes MakeWav(int channels, size_t frames, uint32_t seed) {
  Bytes f(44 + frames * channels * 2, 0);
  memcpy(&f[0], "RIFF", 4);
  StoreLe32(f, 4, uint32_t(f.size() - 8));
  memcpy(&f[8], "WAVEfmt ", 8);
  StoreLe32(f, 16, 16);
  f[20] = 1;
  f[22] = uint8_t(channels);
  StoreLe32(f, 24, 44100);
  StoreLe32(f, 28, 44100u * channels * 2);
  f[32] = uint8_t(channels * 2);
  f[34] = 16;
  memcpy(&f[36], "data", 4);
  StoreLe32(f, 40, uint32_t(frames * channels * 2));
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

}  // namespace filter_samples

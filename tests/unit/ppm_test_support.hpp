// Shared by the PPM tests: a memory input for the decoder, file loading, and a
// reader of the escape commands that stand alone without the LZ decoder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/streams/memory_byte_input.hpp"
#include "unpack/ppm_decoder.hpp"
#include "unpack/ppm_model_core_impl.hpp"

// Test data: sentences of a few words, C-like source, binary records with
// counters and zero runs (the default escape byte 2 among them), noise.
inline std::vector<uint8_t> MakeText(size_t size, uint32_t seed) {
  static const char* const kWords[] = {
      "the",    "model",   "of",      "a",       "context",   "escape",  "symbol", "and",
      "arena",  "memory",  "restart", "while",   "frequency", "order",   "to",     "is",
      "binary", "decoder", "encoder", "in",      "which",     "state",   "range",  "units",
      "text",   "block",   "header",  "archive", "window",    "program", "data",   "file"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    int words = 4 + static_cast<int>(rng() % 12);
    for (int i = 0; i < words; i++) {
      std::string w = kWords[rng() % 32];
      if (i == 0) w[0] = static_cast<char>(w[0] - 32);
      s += w;
      s += i + 1 < words ? " " : (rng() % 5 == 0 ? ".\n" : ". ");
    }
  }
  s.resize(size);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Records of little-endian counters, small floats and zero runs, with noise.
inline std::vector<uint8_t> MakeBinary(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  uint32_t counter = 0x1000;
  while (v.size() < size) {
    counter += 1 + rng() % 4;
    for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(counter >> (8 * i)));
    v.push_back(static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0x3F));
    v.push_back(0x80);
    v.insert(v.end(), rng() % 6, 0);
    if (rng() % 50 == 0) v.push_back(2);  // the default escape byte
  }
  v.resize(size);
  return v;
}

inline std::vector<uint8_t> MakeRandom(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(size);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

inline std::vector<uint8_t> MakeSource(size_t size, uint32_t seed) {
  static const char* const kTypes[] = {"int", "size_t", "const char *", "struct entry *"};
  static const char* const kNames[] = {"count", "offset", "name", "next", "flags", "buffer"};
  std::mt19937 rng(seed);
  std::string s;
  char line[160];
  while (s.size() < size) {
    unsigned n = rng() % 500;
    std::snprintf(line, sizeof(line), "static %s get_%s_%u(struct entry *e)\n{\n",
                  kTypes[rng() % 4], kNames[rng() % 6], n);
    s += line;
    for (unsigned k = rng() % 4; k-- > 0;) {
      std::snprintf(line, sizeof(line), "\tif (e->%s > %u)\n\t\treturn e->%s;\n", kNames[rng() % 6],
                    n + k, kNames[rng() % 6]);
      s += line;
    }
    s += "\treturn 0;\n}\n\n";
  }
  s.resize(size);
  return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string VectorPath(const std::string& name) {
  return std::string(ZOF_SOURCE_DIR) + "/tests/vectors/" + name;
}

// Decodes PPM blocks as the LZ decoder would, for streams made only of PPM
// blocks: plain characters, escape + 1/6..255 (the escape byte), escape + 4
// and + 5 (copies), escape + 2 (end). Escape + 0 starts the next block at
// once, which works here because only PPM blocks follow. Returns false on a
// failed block start or damaged data.
struct PpmStandaloneReader {
  PpmDecoder<MemoryByteInput> Decoder;
  int Escape = 2;

  bool Decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out,
              size_t limit = SIZE_MAX) {
    MemoryByteInput in{stream.data(), stream.data() + stream.size()};
    if (!Decoder.StartBlock(&in, &Escape)) return false;
    while (out->size() < limit) {
      int c = Decoder.DecodeChar();
      if (c < 0) return false;
      if (c != Escape) {
        out->push_back(static_cast<uint8_t>(c));
        continue;
      }
      int n = Decoder.DecodeChar();
      if (n < 0) return false;
      if (n == 2) return true;
      if (n == 0) {
        if (!Decoder.StartBlock(&in, &Escape)) return false;
      } else if (n == 4 || n == 5) {
        uint32_t distance = 1, length;
        if (n == 4) {
          int d2 = Decoder.DecodeChar(), d1 = Decoder.DecodeChar(), d0 = Decoder.DecodeChar();
          int l = Decoder.DecodeChar();
          if (d2 < 0 || d1 < 0 || d0 < 0 || l < 0) return false;
          distance = static_cast<uint32_t>(d2 * 65536 + d1 * 256 + d0) + 2;
          length = static_cast<uint32_t>(l) + 32;
        } else {
          int l = Decoder.DecodeChar();
          if (l < 0) return false;
          length = static_cast<uint32_t>(l) + 4;
        }
        if (distance > out->size()) return false;
        for (uint32_t i = 0; i < length; i++) out->push_back((*out)[out->size() - distance]);
      } else if (n == 3) {
        return false;  // filter records need the LZ decoder
      } else {
        out->push_back(static_cast<uint8_t>(Escape));
      }
    }
    return true;
  }
};

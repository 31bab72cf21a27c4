// Shared by the PPM tests: a memory input for the decoder, file loading, and a
// reader of the escape commands that stand alone without the LZ decoder.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "unpack/ppm_decoder.hpp"
#include "unpack/ppm_model_core_impl.hpp"

struct PpmMemoryInput {
  const uint8_t* Pos = nullptr;
  const uint8_t* End = nullptr;
  uint8_t NextByte() { return Pos < End ? *Pos++ : 0; }
};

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
  PpmDecoder<PpmMemoryInput> Decoder;
  int Escape = 2;

  bool Decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>* out,
              size_t limit = SIZE_MAX) {
    PpmMemoryInput in{stream.data(), stream.data() + stream.size()};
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

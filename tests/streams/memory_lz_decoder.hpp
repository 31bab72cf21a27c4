// An LZ decoder over memory for tests: packed entries in, unpacked bytes out,
// the input handed over in pieces of pieceSize bytes (so that the decoder's
// refills are exercised), solid entries continuing the previous one.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

struct MemoryLzDecoder {
  explicit MemoryLzDecoder(int pieceSize = 4096) : Io({}, pieceSize), Lz(Io) {
    Lz.AllocateWindow();
  }
  std::vector<uint8_t> Run(const std::vector<uint8_t>& packed, size_t size, bool solid) {
    Io.SetInput(packed);
    Io.Output.clear();
    Lz.SetUnpackedSize(static_cast<int64_t>(size));
    Lz.Decode(29, solid);
    return Io.Output;
  }
  MemoryDecoderIo Io;
  LzDecoder Lz;
};

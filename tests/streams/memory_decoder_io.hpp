// DecoderIo over memory for tests: packed bytes from a buffer, handed out in
// pieces of at most PieceSize bytes per call; unpacked bytes appended to Output.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "unpack/decoder_io.hpp"

class MemoryDecoderIo : public DecoderIo {
 public:
  explicit MemoryDecoderIo(std::vector<uint8_t> input = {}, int pieceSize = 1 << 30)
      : Input(std::move(input)), PieceSize(pieceSize) {}

  // Starts a new entry's packed data (the output is kept).
  void SetInput(std::vector<uint8_t> input) {
    Input = std::move(input);
    ReadPos = 0;
  }

  int ReadPacked(uint8_t* buffer, int count) override {
    ++ReadCalls;
    if (count % 16 != 0 || count <= 0) RequestsAligned = false;
    if (FailReads) return -1;
    size_t left = Input.size() - ReadPos;
    size_t n = static_cast<size_t>(count);
    if (n > left) n = left;
    if (n > static_cast<size_t>(PieceSize)) n = static_cast<size_t>(PieceSize);
    if (n > 0) memcpy(buffer, Input.data() + ReadPos, n);
    ReadPos += n;
    return static_cast<int>(n);
  }

  void WriteUnpacked(const uint8_t* data, size_t count) override {
    ++WriteCalls;
    Output.insert(Output.end(), data, data + count);
  }

  std::vector<uint8_t> Input;
  size_t ReadPos = 0;
  int PieceSize;
  bool FailReads = false;
  int ReadCalls = 0;
  bool RequestsAligned = true;  // every request a positive multiple of 16
  int WriteCalls = 0;
  std::vector<uint8_t> Output;
};

// Fuzz target: the LZ decoder on raw packed data with a chosen unpacked size,
// optionally as a solid pair (the second entry continues the first's state).
//
// Input: byte 0 flags (bit 0: solid pair; bits 1-3: piece size of the
// packed-data reads), bytes 1-4 unpacked size (little endian, cut to 1 MiB);
// for a solid pair bytes 5-6 the length of the first entry's data and bytes
// 7-10 the second unpacked size (cut the same way). The rest is packed data.
//
// Bounds that keep a run short: the decoder checks the unpacked size when it
// flushes the window, so an entry still decodes up to a window of output, but
// no further; PPM models get 1 MiB (one arena serves every input instead of
// one allocation of up to 256 MiB per block) and filter programs 65,536
// commands a run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/read_output.hpp"
#include "platform/encoding.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

class FuzzIo : public DecoderIo {
 public:
  int ReadPacked(uint8_t* buffer, int count) override {
    size_t n = static_cast<size_t>(count);
    if (n > Left) n = Left;
    if (n > Piece) n = Piece;
    if (n > 0) memcpy(buffer, Data, n);
    Data += n;
    Left -= n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const uint8_t* data, size_t count) override {
    ReadOutput(data, count);
    Written += count;
  }
  const uint8_t* Data = nullptr;
  size_t Left = 0;
  size_t Piece = 0;
  uint64_t Written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static const size_t kPieces[8] = {1u << 30, 1, 3, 16, 100, 1000, 4096, 40000};
  const bool solid = data[0] & 1;
  size_t piece = kPieces[(data[0] >> 1) & 7];
  constexpr int64_t kMaxOutput = 1 << 20;
  const int64_t size1 = std::min<int64_t>(LoadLe32(data + 1), kMaxOutput);
  size_t pos = 5;
  size_t firstLength = size - pos;
  int64_t size2 = 0;
  if (solid) {
    if (size < 11) return 0;
    firstLength = size_t(data[5]) | size_t(data[6]) << 8;
    size2 = std::min<int64_t>(LoadLe32(data + 7), kMaxOutput);
    pos = 11;
    if (firstLength > size - pos) firstLength = size - pos;
  }
  // One decoder for all inputs: its control flow never depends on the window
  // content, so reuse keeps runs reproducible and saves the 4 MiB setup.
  static FuzzIo* shared = new FuzzIo;
  static LzDecoder* decoder = [] {
    LzDecoder* d = new LzDecoder(*shared);
    d->SetWorkLimits(1, 1 << 16);
    d->AllocateWindow();
    return d;
  }();
  FuzzIo& io = *shared;
  io.Piece = piece;
  io.Written = 0;
  io.Data = data + pos;
  io.Left = firstLength;
  decoder->SetUnpackedSize(size1);
  decoder->Decode(29, false);
  // Window output stops at the unpacked size, filter output does not (it is
  // written whole, and the CRC tells the damage): what was passed on is at
  // most what was produced.
  if (io.Written > static_cast<uint64_t>(decoder->ProducedSize())) __builtin_trap();
  if (solid) {
    io.Data = data + pos + firstLength;
    io.Left = size - pos - firstLength;
    io.Written = 0;
    decoder->SetUnpackedSize(size2);
    decoder->Decode(36, true);
    if (io.Written > static_cast<uint64_t>(decoder->ProducedSize())) __builtin_trap();
  }
  return 0;
}

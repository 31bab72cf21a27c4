// PPM blocks from raw bytes: the input is taken as a PPM block (the marker and
// reset bits are forced) and decoded twice through the LZ decoder (a non-solid
// entry, then a solid one that continues the model or its replacement after
// damage), and once by the model alone, which may restart and hit damage many
// times.
//
// Bounds that keep a run short: every model gets 1 MiB whatever its header
// asks for, so one arena per decoder serves every input (and the model alone
// is kept from input to input too); the stream is the first 512 bytes of the
// input (the decoder's output is bounded by the data it reads, not by the
// entry's 64 KiB, which it checks when the window is full); the model alone
// decodes at most 4,096 characters over all its blocks. A character of damaged
// data costs the model a walk over up to 256 symbols, which under the
// sanitizers and the fuzzer's comparison tracing takes microseconds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/streams/memory_byte_input.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/lz_decoder.hpp"
#include "unpack/ppm_decoder.hpp"
#include "unpack/ppm_model_core_impl.hpp"

namespace {

class FuzzIo : public DecoderIo {
 public:
  void SetData(const uint8_t* data, size_t size) {
    Data = data;
    Size = size;
    Pos = 0;
    Written = 0;
  }
  int ReadPacked(uint8_t* buffer, int count) override {
    size_t n = Size - Pos < static_cast<size_t>(count) ? Size - Pos : static_cast<size_t>(count);
    if (n > 4093) n = 4093;  // odd pieces: refills land everywhere
    if (n > 0) memcpy(buffer, Data + Pos, n);
    Pos += n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const uint8_t*, size_t count) override { Written += count; }

  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Pos = 0;
  size_t Written = 0;
};

constexpr int64_t kEntrySize = 1 << 16;
constexpr uint32_t kModelMiB = 1;
constexpr size_t kMaxStream = 1 << 9;
constexpr int kMaxModelChars = 1 << 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::vector<uint8_t> stream(data, data + (size < kMaxStream ? size : kMaxStream));
  // The first block starts a new model, so that nothing of the previous input
  // (the decoder is reused to spare the window set-up) affects this one.
  stream[0] |= 0xA0;

  static FuzzIo io;
  static LzDecoder* decoder = [] {
    LzDecoder* d = new LzDecoder(io);
    d->SetWorkLimits(kModelMiB, 1 << 16);
    d->AllocateWindow();
    return d;
  }();
  io.SetData(stream.data(), stream.size());
  decoder->SetUnpackedSize(kEntrySize);
  decoder->Decode(29, false);
  // Window output stops at the entry's size, filter output does not (it is
  // written whole): what was passed on is at most what was produced.
  if (io.Written > static_cast<uint64_t>(decoder->ProducedSize())) __builtin_trap();
  // Again as a solid entry continuing the model (or its replacement).
  stream[0] &= static_cast<uint8_t>(~0x20);
  io.SetData(stream.data(), stream.size());
  decoder->Decode(29, true);
  if (io.Written > static_cast<uint64_t>(decoder->ProducedSize())) __builtin_trap();

  stream[0] |= 0x20;
  static PpmDecoder<MemoryByteInput>* model = [] {
    auto* m = new PpmDecoder<MemoryByteInput>;
    m->MaxMemMiB = kModelMiB;
    return m;
  }();
  MemoryByteInput in{stream.data(), stream.data() + stream.size()};
  int escape = 2;
  int blocks = 0;
  int chars = 0;
  while (in.Pos < in.End && blocks++ < 8 && chars < kMaxModelChars) {
    if (!model->StartBlock(&in, &escape)) continue;
    while (chars++ < kMaxModelChars) {
      int c = model->DecodeChar();
      if (c < -1 || c > 255) __builtin_trap();
      if (c < 0) {
        model->Reset();
        break;
      }
      if (in.Pos >= in.End) break;
    }
  }
  return 0;
}

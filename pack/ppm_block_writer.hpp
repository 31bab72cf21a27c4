// PPM blocks inside the LZ encoder's stream. The LZ encoder parses every
// block as usual; this writer codes the same bytes through the PPM model
// instead: literals and short matches as characters, long repeats as the
// escape commands 4 (distance 2.., 32..287 bytes) and 5 (distance 1, 4..259
// bytes), filter records as escape + 3 and their bytes.
//
// Two uses:
// - always PPM (`zof a --ppm`): one PPM block per entry, kept open across the
//   LZ encoder's blocks, ended by escape + 2;
// - the smaller of PPM and LZ per block (`-m5`): each block is coded on a copy
//   of the model (Try); the caller compares it with the LZ block and keeps
//   (Keep) or drops (Drop) it; PPM must save enough to pay for its slower
//   decoding (PpmBlockPays). A kept PPM block ends with escape + 0 unless it
//   ends the entry, so that the next block may be an LZ block again.
//
// The model persists across blocks and solid entries; a non-solid entry
// starts a new one (and the escape character returns to 2, as the decoder
// does). At a block that starts a model the escape character becomes the
// rarest byte of the block when that is rarer than the current one, and in
// Smaller mode the model takes a low order (LowOrder) instead of the asked
// one when that codes the block smaller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pack/lz_symbols.hpp"
#include "pack/ppm_encoder.hpp"

struct PpmUse {
  enum class Mode { Never, Always, Smaller };
  Mode When = Mode::Never;
  int Order = 10;      // 2..16, 19, 22, ..., 64
  int MemoryMiB = 32;  // 1..256
  // Repeats at least this long are sent as escape + 4 (other distances) or
  // escape + 5 (distance 1); shorter ones go through the model.
  uint32_t MatchMin = 96;
  uint32_t RunMin = 32;
  // Smaller: a block becomes a PPM block only when it saves at least this
  // many bits per KiB of its data over the LZ block. PPM blocks decode many
  // times slower than LZ blocks, and where LZ already packs well (long
  // repeats) PPM saves little: there the decoding time counts more. 96 bits
  // (about 1.2% of the data) keeps most of what PPM saves on the benchmark
  // corpus and leaves out the blocks that decode slowest for what they save.
  uint32_t MinSavedBitsPerKiB = 96;
  // Smaller: where a model starts, its first block is also coded at this
  // order (0: not), and the model takes the order that codes it smaller.
  int LowOrder = 4;
};

// Smaller: whether a block of `bytes` bytes goes out as PPM (ppmBits) rather
// than LZ (lzBits).
bool PpmBlockPays(uint64_t lzBits, uint64_t ppmBits, uint64_t bytes, const PpmUse& use);

enum class PpmBlockEnd {
  Open,      // more bytes of this block follow (always-PPM)
  NextLz,    // escape + 0: the next block may be an LZ block
  EntryEnd,  // escape + 2
};

class PpmBlockWriter {
 public:
  // The bytes of a filter record by its index in the token stream.
  using RecordBytes = std::function<const std::vector<uint8_t>&(uint32_t)>;

  explicit PpmBlockWriter(const PpmUse& use);

  // The next entry is not solid: the next block starts a new model.
  void NonSolidStart();

  // Codes data (the bytes the tokens cover, in order) into Bytes(): a block
  // header first unless a block is open, then the characters, then the end.
  void Encode(const uint8_t* data, const std::vector<LzToken>& tokens, const RecordBytes& records,
              PpmBlockEnd end);
  // Output of Encode; the caller takes the bytes out (and clears it) at will.
  std::vector<uint8_t>& Bytes() { return bytes_; }

  // Codes one whole block like Encode, but on a copy of the model; the result
  // is in TryBytes() until Keep (the copy becomes the model, the bytes move to
  // Bytes()) or Drop (the model stays as before Try).
  void Try(const uint8_t* data, const std::vector<LzToken>& tokens, const RecordBytes& records,
           PpmBlockEnd end);
  const std::vector<uint8_t>& TryBytes() const { return tryBytes_; }
  void Keep();
  void Drop();

  bool BlockOpen() const { return open_; }

 private:
  void Code(PpmEncoder& encoder, std::vector<uint8_t>* out, const uint8_t* data,
            const std::vector<LzToken>& tokens, const RecordBytes& records, PpmBlockEnd end,
            bool* open, int order);
  void SendRepeat(PpmEncoder& encoder, const uint8_t* at, uint32_t distance, uint32_t length);

  PpmUse use_;
  std::unique_ptr<PpmEncoder> model_;
  std::unique_ptr<PpmEncoder> trial_;
  bool open_ = false;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> tryBytes_;
};

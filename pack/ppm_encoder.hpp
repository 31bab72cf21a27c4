// Encoding side of PPM blocks: block headers, characters through the shared
// model, the escape commands of the packed stream, and the block ends.
//
// A block is StartBlock, any mix of EncodeBytes / EncodeMatch / EncodeCommand,
// then EndBlock (escape + 0: an LZ block with new tables follows) or EndEntry
// (escape + 2: the entry's data ends). The model persists across blocks and
// entries (solid); a block starts a new model only when asked to, when none
// exists yet, or after NonSolidStart. Output is appended to the caller's byte
// vector, which must stay alive until the block ends.
//
// Mixing with LZ blocks: a PPM block starts byte-aligned (the decoder aligns
// before reading a block header), so an LZ block that hands over ends with
// the end-of-block code asking for new tables, padded to a byte, and the PPM
// header follows. After EndBlock the LZ block's table section starts at the
// next byte. The decoder keeps the escape character across blocks and solid
// entries; it returns to 2 at a non-solid start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/range_encoder.hpp"
#include "unpack/ppm_model_core.hpp"

struct PpmBlockOptions {
  int Order = 6;       // 2..16, 19, 22, ..., 64
  int MemoryMiB = 16;  // 1..256
  bool Reset = false;  // start a new model even when one exists
  int NewEscape = -1;  // 0..255 to change the escape character
};

class PpmEncoder {
 public:
  // Order code (bits 0-4 of the header) for an order, or -1 when the header
  // cannot express it.
  static int OrderCode(int order);
  // The largest expressible order not above order (order >= 2).
  static int NearestOrder(int order);

  // Writes the block header and starts the range encoder. False for an order
  // or memory size the header cannot express.
  bool StartBlock(std::vector<uint8_t>* out, const PpmBlockOptions& options);
  // Plain bytes; the escape character is sent as escape + 1.
  void EncodeBytes(const uint8_t* data, size_t size);
  // A copy of length bytes from distance back: escape + 5 for distance 1 and
  // length 4..259, escape + 4 for distance 2..0x1000001 and length 32..287.
  // False (nothing written) for other pairs.
  bool EncodeMatch(uint32_t distance, uint32_t length);
  // The escape character followed by command (a filter record uses 3 and then
  // its bytes through EncodeRaw).
  void EncodeCommand(uint8_t command);
  // One character through the model, not escaped.
  void EncodeRaw(uint8_t c) { Model.CodeSymbol(c); }
  // escape + 0 and the range coder's flush: the next block is an LZ block.
  void EndBlock();
  // escape + 2 and the flush: the entry's data ends here.
  void EndEntry();

  // One whole block for data: header, bytes, and escape + 2 when lastInEntry,
  // else escape + 0. Continues the model (solid) unless options.Reset.
  bool EncodeBlock(std::vector<uint8_t>* out, const uint8_t* data, size_t size,
                   const PpmBlockOptions& options, bool lastInEntry);

  bool HasModel() const { return Model.HasModel(); }
  int Escape() const { return EscapeChar; }
  // The next entry is not solid: the escape character returns to 2 and the
  // next block starts a new model (the decoder may start fresh there).
  void NonSolidStart() {
    EscapeChar = 2;
    NeedReset = true;
  }
  int RestartCount() const { return Model.RestartCount; }
  // Whether the next block must start a new model (header bit 5).
  bool NeedsReset() const { return NeedReset || !Model.HasModel(); }
  // An exact copy of other's model, escape character and reset state.
  void CopyFrom(const PpmEncoder& other) {
    Model.CopyFrom(other.Model);
    EscapeChar = other.EscapeChar;
    NeedReset = other.NeedReset;
  }

 private:
  void Finish(uint8_t command);

  PpmModelCore<RangeEncoder> Model;
  int EscapeChar = 2;
  bool NeedReset = true;
};

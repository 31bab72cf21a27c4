// Decoding side of PPM blocks: the block header and one character per call,
// over any input with an inline `uint8_t NextByte()` (the LZ decoder's bit
// reader, or a memory buffer in tests).
#pragma once
#include "unpack/ppm_model_core.hpp"
#include "unpack/ppm_tables.hpp"
#include "unpack/range_decoder.hpp"

template <class Input>
class PpmDecoder {
 public:
  // Reads a block header (byte-aligned input) and starts the range decoder.
  // Bit 6 stores a new escape character in *escape. Fails on a continuation
  // without a model and on order code 0 (order 1), which also frees the arena.
  bool StartBlock(Input* input, int* escape) {
    int flags = input->NextByte();
    uint32_t mem = 0;
    if ((flags & ppm::kFlagReset) != 0) {
      mem = input->NextByte();
    } else if (!Model.Arena.HasMemory()) {
      return false;
    }
    if ((flags & ppm::kFlagNewEscape) != 0) *escape = input->NextByte();
    Model.Rc.Start(input);
    if ((flags & ppm::kFlagReset) != 0) {
      int order = ppm::OrderFromCode(flags & 0x1F);
      if (order == 1) {
        Model.StopModel();
        return false;
      }
      Model.StartModel(mem + 1 < MaxMemMiB ? mem + 1 : MaxMemMiB, order);
    }
    return Model.HasModel();
  }

  // 0..255, or -1 when the data is damaged (call Reset before going on).
  int DecodeChar() { return Model.CodeSymbol(0); }

  // Drops the model for a fresh one of order 2 in 1 MiB, so that later blocks
  // without a reset find a valid model.
  void Reset() {
    Model.StopModel();
    Model.StartModel(1, 2);
  }

  PpmModelCore<RangeDecoder<Input>> Model;
  // The largest model a block header may ask for, in MiB; a larger request
  // gets this much. Fuzz targets lower it to 1, so that every model fits the
  // one arena kept from input to input (as the fresh model after damage does).
  uint32_t MaxMemMiB = 256;
};

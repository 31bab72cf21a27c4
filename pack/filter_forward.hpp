// Forward filter transforms: the exact inverses of the native transforms of
// unpack/filter_transforms.hpp, built on the same predictors, masks and limits.
// Each returns false when the block cannot be filtered so that the decoder
// restores it (then the packer stores the block unfiltered).
#pragma once
#include <cstdint>
#include <vector>

#include "unpack/filter_transforms.hpp"

// In place. offset: bytes of the entry's output before the block.
bool X86Encode(uint8_t* data, uint32_t size, uint32_t offset, bool jumpsToo);
bool Ia64Encode(uint8_t* data, uint32_t size, uint32_t offset);
// Into out (same size as the input).
bool DeltaEncode(const uint8_t* in, uint32_t size, uint32_t channels, std::vector<uint8_t>& out);
// width: the byte distance to the pixel above (the decoder gets width + 3 in
// R0); posR: the first byte of a pixel in the block.
bool RgbEncode(const uint8_t* in, uint32_t size, uint32_t width, uint32_t posR,
               std::vector<uint8_t>& out);
bool AudioEncode(const uint8_t* in, uint32_t size, uint32_t channels, std::vector<uint8_t>& out);
// The output is longer than the input (escapes); false when it would not fit.
bool TextCaseEncode(const uint8_t* in, uint32_t size, std::vector<uint8_t>& out);

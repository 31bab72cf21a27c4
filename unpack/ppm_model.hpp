// The PPM decoder of the LZ decoder: PPM blocks read through its bit reader.
#pragma once
#include "unpack/bit_reader.hpp"
#include "unpack/ppm_decoder.hpp"

using PpmModel = PpmDecoder<BitReader>;

extern template class PpmModelCore<RangeDecoder<BitReader>>;

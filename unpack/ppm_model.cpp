/*
 * Builds the PPM model's code once, for the range decoder over the LZ bit reader.
 */
#include "unpack/ppm_model.hpp"

#include "unpack/ppm_model_core_impl.hpp"

template class PpmModelCore<RangeDecoder<BitReader>>;

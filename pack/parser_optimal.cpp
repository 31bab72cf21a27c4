// Cost-based parse (placeholder until the optimal parse lands: lazy).
#include "pack/lz_encoder.hpp"

void LzEncoder::ParseOptimalBlock(uint32_t blockEnd, std::vector<LzToken>& tokens) {
  ParseLazy(blockEnd, tokens);
}

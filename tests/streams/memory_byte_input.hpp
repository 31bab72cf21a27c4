// A byte input over a buffer for the range decoder (its `NextByte()`), as the
// tests, benches and fuzz targets feed PPM streams: bytes past the end read as
// zeros, as from a stream that ended early.
#pragma once
#include <cstdint>

struct MemoryByteInput {
  const uint8_t* Pos = nullptr;
  const uint8_t* End = nullptr;
  uint8_t NextByte() { return Pos < End ? *Pos++ : 0; }
};

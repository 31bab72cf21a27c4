// The decoders' view of the data pipe: packed bytes in, unpacked bytes out.
// The extraction's DataPipe implements it; tests use memory buffers. Called once
// per buffer refill or window flush, never per symbol.
#pragma once
#include <cstddef>
#include <cstdint>

class DecoderIo {
 public:
  virtual ~DecoderIo() = default;
  // Places up to count bytes of the entry's packed data in buffer. Returns the
  // number placed, 0 at the end of the packed data, -1 when a read failed.
  virtual int ReadPacked(uint8_t* buffer, int count) = 0;
  // Consumes count bytes of unpacked output.
  virtual void WriteUnpacked(const uint8_t* data, size_t count) = 0;
};

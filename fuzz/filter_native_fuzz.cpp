// Fuzz target: the native filter transforms with any registers and sizes.
//
// Input: byte 0 the kind (1..7 by its low three bits, 0 taken as 7), bytes
// 1-12 R0, R1 and R6, bytes 13-15 the block size (24 bits, so sizes past the
// transforms' limits and past the data occur), then the block data. The
// memory is exactly the machine's (0x40000 bytes and 4 of slack), so any
// access outside it is caught by the address sanitizer. The transforms run
// twice on the same memory (the second run sees what the first left), and
// every output byte is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/read_output.hpp"
#include "unpack/filter_transforms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  static std::vector<uint8_t> memory(kFilterMemorySize + 4);
  uint32_t kind = data[0] & 7;
  if (kind == 0) kind = 7;
  uint32_t r[3];
  memcpy(r, data + 1, sizeof(r));
  const uint32_t blockSize =
      uint32_t(data[13]) | uint32_t(data[14]) << 8 | uint32_t(data[15]) << 16;
  const uint8_t* block = data + 16;
  const size_t blockData = size - 16 < kFilterMemorySize ? size - 16 : kFilterMemorySize;
  for (int run = 0; run < 2; ++run) {
    memcpy(memory.data(), block, blockData);
    uint8_t* global = memory.data() + kFilterGlobalAddress;
    StoreLe32(global + kGlobalOutputSize, blockSize);
    StoreLe32(global + kGlobalOutputPos, 0);
    const FilterRegisters regs = {{r[0], r[1], 0, kFilterGlobalAddress, blockSize, 0, r[2]}};
    RunNativeFilter(FilterKind(kind), memory.data(), regs);
    // As the machine takes the output: masked, empty when it would pass the end.
    uint32_t pos = LoadLe32(global + kGlobalOutputPos) & kFilterMemoryMask;
    uint32_t length = LoadLe32(global + kGlobalOutputSize) & kFilterMemoryMask;
    if (pos + length >= kFilterMemorySize) pos = length = 0;
    ReadOutput(memory.data() + pos, length);
  }
  return 0;
}

// Fuzz target: the filter machine on raw byte code and data.
//
// Input: bytes 0-1 the code length (little endian, taken modulo the input
// left), byte 2 flags (bits 0-2: registers R0/R1/R6 from bytes 3-14), then the
// code, then the block data. The program runs twice over the data (the second
// run sees memory, immediates and a possibly disabled program as the first
// left them). Every output byte is read. A run may execute 65,536 commands
// (the decoder allows 25 million): an endless program then costs a few
// milliseconds instead of seconds, and its end of budget is reached all the
// same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/read_output.hpp"
#include "unpack/filter_machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 15) return 0;
  static FilterMachine machine;
  machine.EnsureMemory();
  machine.Budget = 1 << 16;
  size_t left = size - 15;
  size_t codeLength = (size_t(data[0]) | size_t(data[1]) << 8) % (left + 1);
  uint32_t flags = data[2];
  uint32_t regs[3];
  memcpy(regs, data + 3, sizeof(regs));
  const uint8_t* code = data + 15;
  const uint8_t* block = code + codeLength;
  uint32_t blockLength = uint32_t(left - codeLength);

  FilterProgram program;
  machine.Parse(code, uint32_t(codeLength), program);
  for (int run = 0; run < 2; ++run) {
    FilterEntry e;
    e.Program = &program;
    e.BlockLength = blockLength;
    if (flags & 1) e.InitRegs[0] = regs[0];
    if (flags & 2) e.InitRegs[1] = regs[1];
    e.InitRegs[3] = kFilterGlobalAddress;
    e.InitRegs[4] = blockLength;
    e.InitRegs[5] = uint32_t(run);
    e.StaticData = program.StaticData.Data();
    e.StaticSize =
        uint32_t(program.StaticData.Size() <= kFilterMaxStaticCopy ? program.StaticData.Size() : 0);
    e.GlobalData.Resize(kFilterFixedGlobalSize);
    for (int i = 0; i < 7; ++i) StoreLe32(e.GlobalData.Data() + 4 * i, e.InitRegs[i]);
    StoreLe32(e.GlobalData.Data() + kGlobalOutputSize, blockLength);
    machine.SetMemory(0, block, blockLength);
    machine.Run(e, (flags & 4) ? int64_t(regs[2]) : 0);
    ReadOutput(machine.Memory + e.OutputPos, e.OutputSize);
  }
  return 0;
}

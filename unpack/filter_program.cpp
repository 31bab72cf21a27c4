/*
 * Holds the per-opcode command flags that the parser reads, and a program's command array, which
 * Append grows as commands are decoded. Clear keeps the array for reuse.
 */
#include "unpack/filter_program.hpp"

#include <cstring>

#include "platform/heap.hpp"

// Indexed by byte-code opcode 0..39. kOpNative has no entry because only a standard-program match
// in Parse creates it.
const uint8_t kFilterCommandFlags[kFilterByteCodeOpcodes] = {
    0x06, 0x46, 0x46, 0x46, 0x29, 0x29, 0x45, 0x45, 0x09, 0x46,  // mov .. xor
    0x46, 0x46, 0x46, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x01,  // and .. push
    0x01, 0x11, 0x10, 0x05, 0x46, 0x46, 0x46, 0x45, 0x00, 0x00,  // pop .. popa
    0x20, 0x40, 0x02, 0x02, 0x06, 0x06, 0x06, 0x66, 0x66, 0x00,  // pushf .. nop
};

FilterProgram::~FilterProgram() {
  FreeMemory(Commands);
}

void FilterProgram::Clear() {
  CommandCount = 0;
  StaticData.Clear();
}

FilterCommand& FilterProgram::Append() {
  if (CommandCount == capacity_) {
    // Capacity goes 16, 32, 64 and so on.
    uint32_t grown = capacity_ < 16 ? 16 : capacity_ * 2;
    void* block = ReallocateMemory(Commands, size_t(grown) * sizeof(FilterCommand));
    if (block == nullptr) {
      // Either the fatal memory error ends the process here, or memory came
      // free in between.
      block = AllocateOrStop(size_t(grown) * sizeof(FilterCommand));
      if (CommandCount > 0) memcpy(block, Commands, CommandCount * sizeof(FilterCommand));
      FreeMemory(Commands);
    }
    Commands = static_cast<FilterCommand*>(block);
    capacity_ = grown;
  }
  FilterCommand* c = &Commands[CommandCount++];
  *c = FilterCommand();
  return *c;
}

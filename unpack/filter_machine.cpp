// Filter machine: byte-code parser and interpreter.
//
// Parsing decodes every operand once into a kind, a register and a base, so
// the interpreter only resolves a location per operand (a register, the
// immediate itself, or masked memory) and dispatches on the opcode.
#include "unpack/filter_machine.hpp"

#include <cstring>

#include "crypt/crc32.hpp"
#include "platform/encoding.hpp"
#include "platform/heap.hpp"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "byte-mode writes to registers and immediates use the low byte in memory");

namespace {

inline uint32_t Get(const uint8_t* p, bool byteMode) {
  return byteMode ? *p : LoadLe32(p);
}
// A byte-mode store writes one byte, so on a register it replaces only the low eight bits.
inline void Set(uint8_t* p, bool byteMode, uint32_t v) {
  if (byteMode) {
    *p = uint8_t(v);
  } else {
    StoreLe32(p, v);
  }
}
// kFlagSign is bit 31, so r & kFlagSign is already the flag: 5 gives 0, and 0 gives kFlagZero
// alone.
inline uint32_t ZeroOrSign(uint32_t r) {
  return r == 0 ? kFlagZero : (r & kFlagSign);
}

}  // namespace

FilterMachine::~FilterMachine() {
  FreeMemory(Memory);
}

// The four extra bytes let a 32-bit access at the highest masked address end inside the
// allocation. Memory is zeroed only here, so its contents carry over between runs.
void FilterMachine::EnsureMemory() {
  if (Memory != nullptr) return;
  Memory = static_cast<uint8_t*>(AllocateOrStop(kFilterMemorySize + 4));
  memset(Memory, 0, kFilterMemorySize + 4);
}

// Clips at the end of memory: address 0x3FFF0 with size 0x20 copies 0x10 bytes. memmove lets Flush
// move an output that lies inside Memory down to offset 0.
void FilterMachine::SetMemory(uint32_t address, const uint8_t* data, uint32_t size) {
  if (address >= kFilterMemorySize) return;
  uint32_t room = kFilterMemorySize - address;
  if (size > room) size = room;
  if (size == 0 || Memory + address == data) return;
  memmove(Memory + address, data, size);
}

// Leading bits select the operand: 1 plus three register bits; 00 plus an immediate (8 bits in
// byte mode, else a number); 010 plus a register; 0110 plus a register and a base; 0111 plus an
// absolute base through register 8.
void FilterMachine::ReadOperand(FilterOperand& op, bool byteMode) {
  uint32_t v = reader_.Peek16();
  if (v & 0x8000) {  // 1rrr: register
    op.Kind = kOperandRegister;
    op.Reg = uint8_t((v >> 12) & 7);
    op.Value = op.Reg;
    reader_.Skip(4);
  } else if ((v & 0xC000) == 0) {  // 00: immediate
    op.Kind = kOperandImmediate;
    reader_.Skip(2);
    op.Value = byteMode ? reader_.ReadBits(8) : reader_.ReadNumber();
  } else if ((v & 0x2000) == 0) {  // 010rrr: memory at register
    op.Kind = kOperandMemory;
    op.Reg = uint8_t((v >> 10) & 7);
    op.Base = 0;
    reader_.Skip(6);
  } else if ((v & 0x1000) == 0) {  // 0110rrr number: memory at register + base
    op.Kind = kOperandMemory;
    op.Reg = uint8_t((v >> 9) & 7);
    reader_.Skip(7);
    op.Base = reader_.ReadNumber();
  } else {  // 0111 number: absolute memory
    op.Kind = kOperandMemory;
    op.Reg = 8;
    reader_.Skip(4);
    op.Base = reader_.ReadNumber();
  }
}

void FilterMachine::Parse(const uint8_t* code, uint32_t length, FilterProgram& program) {
  program.Clear();
  reader_.Load(code, length);
  uint8_t check = 0;
  // The first byte must equal the XOR of the rest. Otherwise, or for empty code, the program is
  // just the final ret.
  for (uint32_t i = 1; i < length; ++i) check ^= code[i];
  reader_.Skip(8);
  if (length > 0 && code[0] == check) {
    // A standard program is matched by length and the CRC-32 of the whole code, and becomes a
    // native command.
    FilterKind kind = FindStandardFilter(length, Crc32(code, length));
    if (kind != FilterKind::None) {
      FilterCommand& c = program.Append();
      c.Opcode = kOpNative;
      c.Op1.Kind = kOperandImmediate;
      c.Op1.Value = uint32_t(kind);
    } else {
      // Optional static data: ReadNumber()+1 bytes, cut short when the code runs out.
      if (reader_.ReadBits(1)) {
        uint32_t n = reader_.ReadNumber() + 1;
        for (uint32_t i = 0; i < n && reader_.BytePos < reader_.Length; ++i) {
          uint8_t b = uint8_t(reader_.ReadBits(8));
          program.StaticData.Append(&b, 1);
        }
      }
      while (uint32_t(reader_.BytePos) < length) {
        uint32_t index = program.CommandCount;
        FilterCommand& c = program.Append();
        // A leading 1 selects six bits minus 24 (opcodes 8..39), else four bits give 0..15. So the
        // 40-entry flag table is never overrun, and kOpNative never comes from byte code.
        uint32_t opcode =
            (reader_.Peek16() & 0x8000) ? reader_.ReadBits(6) - 24 : reader_.ReadBits(4);
        c.Opcode = uint8_t(opcode);
        uint8_t flags = kFilterCommandFlags[opcode];
        if (flags & kCmdByteMode) c.ByteMode = reader_.ReadBits(1) != 0;
        int operands = flags & kCmdOperandMask;
        if (operands >= 1) ReadOperand(c.Op1, c.ByteMode);
        if (operands >= 2) ReadOperand(c.Op2, c.ByteMode);
        // Immediate jump and call targets become absolute command indexes: 256 and up is absolute
        // minus 256; 136..255 go 128..9 back; 16..135 go 8..127 ahead; 8..15 go 8..1 back; 0..7 go
        // 0..7 ahead. At index 10, d = 12 gives command 6.
        if (operands == 1 && c.Op1.Kind == kOperandImmediate &&
            (flags & (kCmdJump | kCmdCallRet))) {
          uint32_t d = c.Op1.Value;
          if (d >= 256) {
            d -= 256;
          } else if (d >= 136) {
            d = index + d - 264;
          } else if (d >= 16) {
            d = index + d - 8;
          } else if (d >= 8) {
            d = index + d - 16;
          } else {
            d = index + d;
          }
          c.Op1.Value = d;
        }
      }
    }
  }
  program.Append();  // the final ret
}

void FilterMachine::Run(FilterEntry& entry, int64_t produced) {
  if (entry.GlobalData.Size() == 0) return;
  // R6 gets the low 32 bits of produced, while the global area gets all 64.
  entry.InitRegs[6] = uint32_t(produced);
  uint8_t* global = entry.GlobalData.Data();
  StoreLe32(global + kGlobalProducedLow, uint32_t(uint64_t(produced)));
  StoreLe32(global + kGlobalProducedHigh, uint32_t(uint64_t(produced) >> 32));
  for (int i = 0; i < 7; ++i) R[i] = entry.InitRegs[i];
  uint32_t globalSize = uint32_t(entry.GlobalData.Size());
  if (globalSize > kFilterGlobalSize) globalSize = kFilterGlobalSize;
  SetMemory(kFilterGlobalAddress, global, globalSize);
  uint32_t staticSize = entry.StaticSize;
  // Static data follows the global data and is clipped so that both fit in kFilterGlobalSize
  // bytes.
  if (staticSize > kFilterGlobalSize - globalSize) staticSize = kFilterGlobalSize - globalSize;
  if (staticSize > 0) SetMemory(kFilterGlobalAddress + globalSize, entry.StaticData, staticSize);
  // The stack starts empty at the end of memory, so a ret at this level ends the run.
  R[7] = kFilterMemorySize;
  R[8] = 0;
  Flags = 0;

  FilterProgram& program = *entry.Program;
  if (!Execute(program)) {
    // Out of budget: later runs of this program leave their data alone.
    program.Commands[0] = FilterCommand();
  }

  const uint8_t* area = Memory + kFilterGlobalAddress;
  // If position plus size would reach the end of memory, both become 0; for example 0x3FF00 plus
  // 0x200.
  uint32_t pos = LoadLe32(area + kGlobalOutputPos) & kFilterMemoryMask;
  uint32_t size = LoadLe32(area + kGlobalOutputSize) & kFilterMemoryMask;
  if (pos + size >= kFilterMemorySize) pos = size = 0;
  entry.OutputPos = pos;
  entry.OutputSize = size;

  entry.GlobalData.Clear();
  // Only a nonzero keep size, capped at kFilterMaxExtraGlobal, saves the fixed part plus that many
  // bytes for the next run.
  uint32_t keep = LoadLe32(area + kGlobalKeepSize);
  if (keep > kFilterMaxExtraGlobal) keep = kFilterMaxExtraGlobal;
  if (keep > 0) entry.GlobalData.Append(area, kFilterFixedGlobalSize + keep);
}

// Budget is copied, not consumed. Each command costs one, and each control transfer to a valid
// target costs one more. Only transfers check it, so code without jumps, calls or returns always
// finishes.
bool FilterMachine::Execute(FilterProgram& program) {
  FilterCommand* const commands = program.Commands;
  const uint32_t count = program.CommandCount;
  uint8_t* const mem = Memory;
  uint32_t* const r = R;
  int32_t budget = Budget;
  uint32_t ip = 0;
  uint32_t target = 0;

  // An immediate or absent operand resolves to the command's own Value.
  auto locate = [mem, r](FilterOperand& op) -> uint8_t* {
    if (op.Kind == kOperandMemory) return mem + ((r[op.Reg] + op.Base) & kFilterMemoryMask);
    if (op.Kind == kOperandRegister) return reinterpret_cast<uint8_t*>(&r[op.Reg]);
    return reinterpret_cast<uint8_t*>(&op.Value);
  };
  auto stack = [mem, r]() { return mem + (r[7] & kFilterMemoryMask); };

  while (ip < count) {
    FilterCommand& c = commands[ip];
    const bool bm = c.ByteMode;
    uint8_t* a = locate(c.Op1);
    uint8_t* b = locate(c.Op2);
    switch (c.Opcode) {
      case kOpMov:
        Set(a, bm, Get(b, bm));
        break;
      case kOpCmp: {
        uint32_t x = Get(a, bm), rr = x - Get(b, bm);
        // Carry marks a borrow: x = 1, y = 2 gives 0xFFFFFFFF, which is above x, so carry and sign
        // are set.
        Flags = rr == 0 ? kFlagZero : ((rr > x ? kFlagCarry : 0) | (rr & kFlagSign));
        break;
      }
      case kOpAdd: {
        uint32_t x = Get(a, bm), rr = x + Get(b, bm);
        if (bm) rr &= 0xFF;
        uint32_t sign = bm ? ((rr & 0x80) ? kFlagSign : 0) : (rr & kFlagSign);
        // Carry marks a wrap: in byte mode 0xF0 + 0x20 masks to 0x10, which is below 0xF0.
        Flags = (rr < x ? kFlagCarry : 0) | (rr == 0 ? kFlagZero : sign);
        Set(a, bm, rr);
        break;
      }
      case kOpSub: {
        uint32_t x = Get(a, bm), rr = x - Get(b, bm);
        Flags = rr == 0 ? kFlagZero : ((rr > x ? kFlagCarry : 0) | (rr & kFlagSign));
        Set(a, bm, rr);
        break;
      }
      case kOpJz:
        if (Flags & kFlagZero) goto jump_a;
        break;
      case kOpJnz:
        if (!(Flags & kFlagZero)) goto jump_a;
        break;
      case kOpInc: {
        uint32_t rr = Get(a, bm) + 1;
        if (bm) rr &= 0xFF;
        Set(a, bm, rr);
        Flags = ZeroOrSign(rr);
        break;
      }
      case kOpDec: {
        uint32_t rr = Get(a, bm) - 1;
        Set(a, bm, rr);
        Flags = ZeroOrSign(rr);
        break;
      }
      case kOpJmp:
        goto jump_a;
      case kOpXor: {
        uint32_t rr = Get(a, bm) ^ Get(b, bm);
        Set(a, bm, rr);
        Flags = ZeroOrSign(rr);
        break;
      }
      case kOpAnd: {
        uint32_t rr = Get(a, bm) & Get(b, bm);
        Set(a, bm, rr);
        Flags = ZeroOrSign(rr);
        break;
      }
      case kOpOr: {
        uint32_t rr = Get(a, bm) | Get(b, bm);
        Set(a, bm, rr);
        Flags = ZeroOrSign(rr);
        break;
      }
      case kOpTest:
        Flags = ZeroOrSign(Get(a, bm) & Get(b, bm));
        break;
      case kOpJs:
        if (Flags & kFlagSign) goto jump_a;
        break;
      case kOpJns:
        if (!(Flags & kFlagSign)) goto jump_a;
        break;
      case kOpJb:
        if (Flags & kFlagCarry) goto jump_a;
        break;
      case kOpJbe:
        if (Flags & (kFlagCarry | kFlagZero)) goto jump_a;
        break;
      case kOpJa:
        if (!(Flags & (kFlagCarry | kFlagZero))) goto jump_a;
        break;
      case kOpJae:
        if (!(Flags & kFlagCarry)) goto jump_a;
        break;
      case kOpPush:
        r[7] -= 4;
        StoreLe32(stack(), LoadLe32(a));
        break;
      case kOpPop:
        StoreLe32(a, LoadLe32(stack()));
        r[7] += 4;
        break;
      case kOpCall:
        r[7] -= 4;
        StoreLe32(stack(), ip + 1);
        goto jump_a;
      case kOpRet:
        // R7 at or past the memory size means the stack is empty, so the run ends normally.
        if (r[7] >= kFilterMemorySize) return true;
        target = LoadLe32(stack());
        r[7] += 4;
        goto jump;
      case kOpNot:
        Set(a, bm, ~Get(a, bm));
        break;
      case kOpShl: {
        uint32_t x = Get(a, bm), n = Get(b, bm);
        uint32_t rr = x << (n & 31);
        // Carry is the last bit shifted out: 0x80000001 shifted by 1 gives 2 with carry set.
        Flags = ZeroOrSign(rr) | ((x << ((n - 1) & 31)) >> 31);
        Set(a, bm, rr);
        break;
      }
      case kOpShr: {
        uint32_t x = Get(a, bm), n = Get(b, bm);
        uint32_t rr = x >> (n & 31);
        Flags = ZeroOrSign(rr) | ((x >> ((n - 1) & 31)) & kFlagCarry);
        Set(a, bm, rr);
        break;
      }
      case kOpSar: {
        uint32_t x = Get(a, bm), n = Get(b, bm);
        uint32_t rr = uint32_t(int32_t(x) >> (n & 31));
        Flags = ZeroOrSign(rr) | ((x >> ((n - 1) & 31)) & kFlagCarry);
        Set(a, bm, rr);
        break;
      }
      case kOpNeg: {
        uint32_t rr = 0 - Get(a, bm);
        Flags = rr == 0 ? kFlagZero : (kFlagCarry | (rr & kFlagSign));
        Set(a, bm, rr);
        break;
      }
      // R0 goes highest and R7 lowest, where the new stack pointer points.
      case kOpPusha: {
        uint32_t sp = r[7];
        for (uint32_t i = 0; i < 8; ++i)
          StoreLe32(mem + ((sp - 4 * (i + 1)) & kFilterMemoryMask), r[i]);
        r[7] = sp - 32;
        break;
      }
      // R7 is read first, from the lowest word, so it returns to its value before pusha. The rest
      // restore R6 down to R0.
      case kOpPopa: {
        uint32_t sp = r[7];
        for (uint32_t i = 0; i < 8; ++i)
          r[7 - i] = LoadLe32(mem + ((sp + 4 * i) & kFilterMemoryMask));
        break;
      }
      case kOpPushf:
        r[7] -= 4;
        StoreLe32(stack(), Flags);
        break;
      case kOpPopf:
        Flags = LoadLe32(stack());
        r[7] += 4;
        break;
      case kOpMovzx:
        // Zero-extends the operand's first byte, regardless of byte mode.
        StoreLe32(a, *b);
        break;
      case kOpMovsx:
        StoreLe32(a, uint32_t(int32_t(int8_t(*b))));
        break;
      case kOpXchg: {
        uint32_t x = Get(a, bm), y = Get(b, bm);
        Set(a, bm, y);
        Set(b, bm, x);
        break;
      }
      case kOpMul:
        Set(a, bm, Get(a, bm) * Get(b, bm));
        break;
      case kOpDiv: {
        uint32_t y = Get(b, bm);
        // Division by zero leaves the destination unchanged.
        if (y != 0) Set(a, bm, Get(a, bm) / y);
        break;
      }
      case kOpAdc: {
        uint32_t cy = Flags & kFlagCarry;
        uint32_t x = Get(a, bm), rr = x + Get(b, bm) + cy;
        if (bm) rr &= 0xFF;
        // With a carry in, an unchanged result also means a wrap: 5 + 0xFFFFFFFF + 1 gives 5 with
        // carry set.
        Flags = ((rr < x || (rr == x && cy)) ? kFlagCarry : 0) | ZeroOrSign(rr);
        Set(a, bm, rr);
        break;
      }
      case kOpSbb: {
        uint32_t cy = Flags & kFlagCarry;
        uint32_t x = Get(a, bm), rr = x - Get(b, bm) - cy;
        if (bm) rr &= 0xFF;
        Flags = ((rr > x || (rr == x && cy)) ? kFlagCarry : 0) | ZeroOrSign(rr);
        Set(a, bm, rr);
        break;
      }
      case kOpNop:
        break;
      case kOpNative: {
        FilterRegisters regs;
        for (int i = 0; i < 7; ++i) regs.R[i] = r[i];
        // R0..R6 go over as a local copy, so changes to them do not reach R.
        RunNativeFilter(FilterKind(c.Op1.Value), mem, regs);
        break;
      }
      default:
        break;
    }
    ++ip;
    --budget;
    continue;

  jump_a:
    // For an immediate, this is the index that Parse resolved. Register or memory targets are
    // computed by the program.
    target = LoadLe32(a);
  jump:
    // A target past the last command ends the run normally.
    if (target >= count) return true;
    if (--budget <= 0) return false;
    ip = target;
  }
  return true;
}

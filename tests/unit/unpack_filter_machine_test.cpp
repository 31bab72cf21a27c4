// The filter machine: parser (operand forms, relative jumps, check byte),
// command semantics and flags, stack and control flow, the budget, and the
// memory and output bounds.
#include <gtest/gtest.h>

#include <vector>

#include "tests/streams/filter_assembler.hpp"
#include "unpack/filter_machine.hpp"

using namespace fasm;

namespace {

// Fixture holding one machine and one parsed program; each test assembles byte code, parses it
// with Load, and then either sets registers and calls Execute directly or goes through a
// FilterEntry with RunOver or Run.
class Machine : public ::testing::Test {
 protected:
  // Memory is prepared before each test because SetMemory, Execute and the checks all read and
  // write m.Memory.
  void SetUp() override { m.EnsureMemory(); }

  // The tests reuse `program` across cases and expect each Load to leave only the newly parsed
  // commands in it.
  void Load(const Assembler& a) {
    std::vector<uint8_t> code = a.Finish();
    m.Parse(code.data(), uint32_t(code.size()), program);
  }
  // Runs `program` as a queued entry over data; returns its output.
  std::vector<uint8_t> RunOver(const std::vector<uint8_t>& data, int64_t produced = 0,
                               uint32_t r0 = 0) {
    // The entry mirrors a queued filter: InitRegs[3] points at the global area and InitRegs[4]
    // holds the block length; registers not set here stay as the entry leaves them.
    FilterEntry e;
    e.Program = &program;
    e.BlockLength = uint32_t(data.size());
    e.InitRegs[0] = r0;
    e.InitRegs[3] = kFilterGlobalAddress;
    e.InitRegs[4] = e.BlockLength;
    e.GlobalData.Resize(kFilterFixedGlobalSize);
    // Registers 0 to 6 go into the first 28 bytes of the global area, four little-endian bytes
    // each, and the output size slot is preset to the block length, so a program that never
    // touches the output hands back its input unchanged.
    for (int i = 0; i < 7; ++i) StoreLe32(e.GlobalData.Data() + 4 * i, e.InitRegs[i]);
    StoreLe32(e.GlobalData.Data() + kGlobalOutputSize, e.BlockLength);
    // The input block sits at address 0, where the programs under test read and write it.
    m.SetMemory(0, data.data(), uint32_t(data.size()));
    // `produced` becomes R6 and the produced-count words of the global area, as
    // RunSetsRegistersAndGlobalArea checks.
    m.Run(e, produced);
    lastOutputPos = e.OutputPos;
    // The result is the slice [OutputPos, OutputPos + OutputSize) of machine memory after Run has
    // applied its bounds.
    return std::vector<uint8_t>(m.Memory + e.OutputPos, m.Memory + e.OutputPos + e.OutputSize);
  }

  FilterMachine m;
  FilterProgram program;
  uint32_t lastOutputPos = 0;
};

TEST_F(Machine, ParsesEveryOperandForm) {
  Assembler a;
  a.Op(kOpMov, R(3), Imm(5))
      .Op(kOpMov, Mem(2), Imm(200))
      .Op(kOpMov, Mem(7, 0x10), Imm(0xFFFFFFF0u))
      .Op(kOpMov, Abs(0x3C000), Imm(0x1234))
      .B(kOpAdd, R(1), Imm(0xAB))
      .Op(kOpXor, R(0), Imm(0x12345678));
  Load(a);
  // The parser appends a ret, so six assembled commands give a count of seven.
  ASSERT_EQ(program.CommandCount, 7u);  // six plus the final ret
  const FilterCommand* c = program.Commands;
  EXPECT_EQ(c[0].Op1.Kind, kOperandRegister);
  EXPECT_EQ(c[0].Op1.Reg, 3);
  EXPECT_EQ(c[0].Op2.Kind, kOperandImmediate);
  EXPECT_EQ(c[0].Op2.Value, 5u);
  EXPECT_EQ(c[1].Op1.Kind, kOperandMemory);
  EXPECT_EQ(c[1].Op1.Reg, 2);
  EXPECT_EQ(c[1].Op1.Base, 0u);
  EXPECT_EQ(c[1].Op2.Value, 200u);
  EXPECT_EQ(c[2].Op1.Reg, 7);
  EXPECT_EQ(c[2].Op1.Base, 0x10u);
  EXPECT_EQ(c[2].Op2.Value, 0xFFFFFFF0u);  // the negative short form
  // An absolute operand is reported as a memory operand on register 8 whose Base is the address
  // itself.
  EXPECT_EQ(c[3].Op1.Reg, 8);              // absolute
  EXPECT_EQ(c[3].Op1.Base, 0x3C000u);
  EXPECT_EQ(c[3].Op2.Value, 0x1234u);
  EXPECT_TRUE(c[4].ByteMode);
  EXPECT_EQ(c[4].Opcode, kOpAdd);
  EXPECT_EQ(c[4].Op2.Value, 0xABu);
  EXPECT_EQ(c[5].Op2.Value, 0x12345678u);
  EXPECT_EQ(c[6].Opcode, kOpRet);
}

// The jump is always the command at index 200, so each row pins which absolute index an encoded
// value d becomes; d = 0 gives 200, the jump itself.
TEST_F(Machine, RelativeJumpTargets) {
  // Jump operands that are immediates are turned into command indices.
  struct Case {
    uint32_t d;
    uint32_t target;
  } cases[] = {{3, 203}, {10, 194}, {20, 212}, {140, 76}, {300, 44}, {0, 200}};
  for (const Case& k : cases) {
    Assembler a;
    for (int i = 0; i < 200; ++i) a.Op(kOpNop);
    a.Op(kOpJmp, Imm(k.d));
    Load(a);
    EXPECT_EQ(program.Commands[200].Op1.Value, k.target) << "d = " << k.d;
  }
  // A register operand is not converted.
  Assembler a;
  a.Op(kOpCall, R(2));
  Load(a);
  EXPECT_EQ(program.Commands[0].Op1.Kind, kOperandRegister);
}

TEST_F(Machine, WrongCheckByteGivesAnEmptyProgram) {
  Assembler a;
  a.Op(kOpMov, Abs(0), Imm(0x99));
  // Finish(true) emits the byte code with a check byte that does not match, and the parser then
  // keeps nothing but the final ret.
  std::vector<uint8_t> code = a.Finish(true);
  m.Parse(code.data(), uint32_t(code.size()), program);
  ASSERT_EQ(program.CommandCount, 1u);
  EXPECT_EQ(program.Commands[0].Opcode, kOpRet);
  std::vector<uint8_t> data = {1, 2, 3, 4};
  // With only ret, RunOver returns the preset output of position 0 and the full block length,
  // which is the input.
  EXPECT_EQ(RunOver(data), data);
}

TEST_F(Machine, ArithmeticAndFlags) {
  struct Case {
    const char* name;
    FilterOpcode op;
    bool byteMode;
    uint32_t a, b, flagsIn;
    uint32_t result, flags;
  };
  // Rows to read: byte sub 0x101 - 2 works on the low byte, 0x01 - 0x02 = 0xFF with a borrow, and
  // keeps the upper 0x100, giving 0x1FF with C and S; adc 5 + 0xFFFFFFFF + carry wraps back to 5
  // and reports carry.
  const uint32_t C = kFlagCarry, Z = kFlagZero, S = kFlagSign;
  const Case cases[] = {
      {"add wraps", kOpAdd, false, 0xFFFFFFFF, 1, 0, 0, Z | C},
      {"add sign", kOpAdd, false, 0x7FFFFFFF, 1, 0, 0x80000000, S},
      {"add byte wraps", kOpAdd, true, 0x1F0, 0x20, 0, 0x110, C},
      {"add byte sign from bit 7", kOpAdd, true, 0x70, 0x10, 0, 0x80, S},
      {"adc byte never sign", kOpAdc, true, 0x7F, 0, C, 0x80, 0},
      {"adc byte wraps to zero", kOpAdc, true, 0xFF, 0, C, 0, Z | C},
      {"adc carry when equal", kOpAdc, false, 5, 0xFFFFFFFF, C, 5, C},
      {"sub borrow", kOpSub, false, 1, 2, 0, 0xFFFFFFFF, C | S},
      {"sub byte keeps upper bits", kOpSub, true, 0x101, 2, 0, 0x1FF, C | S},
      {"cmp equal", kOpCmp, false, 7, 7, 0, 7, Z},
      {"cmp below", kOpCmp, false, 1, 2, 0, 1, C | S},
      {"sbb borrow in", kOpSbb, false, 5, 5, C, 0xFFFFFFFF, C | S},
      {"sbb no borrow", kOpSbb, false, 5, 0, 0, 5, 0},
      {"inc byte wraps", kOpInc, true, 0x1FF, 0, 0, 0x100, Z},
      {"dec byte", kOpDec, true, 0x100, 0, 0, 0x1FF, S},
      {"dec clears carry", kOpDec, false, 2, 0, C, 1, 0},
      {"shl by 0", kOpShl, false, 0x80000001, 0, 0, 0x80000001, C | S},
      {"shl by 1", kOpShl, false, 0x80000000, 1, 0, 0, Z | C},
      {"shl by 33 is by 1", kOpShl, false, 3, 33, 0, 6, 0},
      {"shr", kOpShr, false, 3, 1, 0, 1, C},
      {"sar", kOpSar, false, 0x80000000, 4, 0, 0xF8000000, S},
      {"sar byte reads unsigned", kOpSar, true, 0x80, 4, 0, 0x08, 0},
      {"neg", kOpNeg, false, 5, 0, 0, 0xFFFFFFFB, C | S},
      {"neg zero", kOpNeg, false, 0, 0, C, 0, Z},
      {"xor self", kOpXor, false, 0x55, 0x55, C, 0, Z},
      {"and", kOpAnd, false, 0xF0F0F0F0, 0x8000FFFF, 0, 0x8000F0F0, S},
      {"or byte", kOpOr, true, 0x1200, 0x34, 0, 0x1234, 0},
      {"test leaves operand", kOpTest, false, 6, 1, 0, 6, Z},
      {"mul low part", kOpMul, false, 0x10001, 0x10001, 0x77, 0x20001, 0x77},
      {"div", kOpDiv, false, 7, 2, 0, 3, 0},
      {"div by zero", kOpDiv, false, 7, 0, 0, 7, 0},
      {"not byte", kOpNot, true, 0x1200, 0, 0, 0x12FF, 0},
      {"movzx", kOpMovzx, false, 0xFFFFFFFF, 0x1F0, 0, 0xF0, 0},
      {"movsx", kOpMovsx, false, 0, 0x180, 0, 0xFFFFFF80, 0},
      {"mov byte", kOpMov, true, 0xAABBCCDD, 0x11, 0, 0xAABBCC11, 0},
  };
  for (const Case& k : cases) {
    Assembler a;
    // The command flag table gives the operand count; only two-operand opcodes get R1 as their
    // source, the rest get an empty second operand.
    uint8_t ops = kFilterCommandFlags[k.op] & kCmdOperandMask;
    if (k.byteMode) {
      a.B(k.op, R(0), ops == 2 ? R(1) : Operand{});
    } else {
      a.Op(k.op, R(0), ops == 2 ? R(1) : Operand{});
    }
    Load(a);
    m.R[0] = k.a;
    m.R[1] = k.b;
    // R7 at the memory size is the empty stack, so the appended ret ends the run and Execute
    // returns true.
    m.R[7] = kFilterMemorySize;
    m.Flags = k.flagsIn;
    EXPECT_TRUE(m.Execute(program)) << k.name;
    EXPECT_EQ(m.R[0], k.result) << k.name;
    EXPECT_EQ(m.Flags, k.flags) << k.name;
  }
}

TEST_F(Machine, ConditionalJumps) {
  // Each jump is taken exactly when its flags say so; R0 records it.
  struct Case {
    FilterOpcode op;
    uint32_t flags;
    bool taken;
  } cases[] = {
      {kOpJz, kFlagZero, true},    {kOpJz, 0, false},
      {kOpJnz, 0, true},           {kOpJs, kFlagSign, true},
      {kOpJns, kFlagSign, false},  {kOpJb, kFlagCarry, true},
      {kOpJae, kFlagCarry, false}, {kOpJbe, kFlagZero, true},
      {kOpJbe, 0, false},          {kOpJa, 0, true},
      {kOpJa, kFlagCarry, false},  {kOpJmp, 0, true},
  };
  for (const Case& k : cases) {
    Assembler a;
    int skip = a.NewLabel();
    // push R2 then popf copies R2 into Flags, which lets each row choose the flags without an
    // arithmetic command.
    a.Op(kOpPush, R(2)).Op(kOpPopf);  // Flags = R2
    // When the jump is taken it skips the mov, so R0 stays 0; untaken, the mov sets R0 to 1.
    a.Jump(k.op, skip).Op(kOpMov, R(0), Imm(1)).Bind(skip);
    Load(a);
    m.R[0] = 0;
    m.R[2] = k.flags;
    m.R[7] = kFilterMemorySize;
    ASSERT_TRUE(m.Execute(program));
    EXPECT_EQ(m.R[0], k.taken ? 0u : 1u) << int(k.op) << " flags " << k.flags;
  }
}

TEST_F(Machine, StackCommands) {
  Assembler a;
  int sub = a.NewLabel(), main = a.NewLabel();
  // Control jumps over the subroutine to main; the subroutine runs only through the call at the
  // end.
  a.Jump(kOpJmp, main);
  // Mem(7) is the stack top at entry, the return index that call pushed, which R5 keeps for the
  // check below.
  a.Bind(sub).Op(kOpMov, R(5), Mem(7)).Op(kOpAdd, R(0), Imm(10)).Op(kOpRet);  // R5 = return index
  a.Bind(main);
  a.Op(kOpMov, R(0), Imm(1)).Op(kOpMov, R(1), Imm(2));
  a.Op(kOpPusha).Op(kOpMov, R(0), Imm(0)).Op(kOpMov, R(1), Imm(0)).Op(kOpPopa);
  a.Op(kOpPush, Imm(0x1234)).Op(kOpPop, R(2));
  // 0 - 1 sets carry and sign, and pushf then pop R4 captures exactly those flags.
  a.Op(kOpMov, R(3), Imm(0)).Op(kOpSub, R(3), Imm(1)).Op(kOpPushf).Op(kOpPop, R(4));
  // Here() is the index the next command will get, so the call's return index is callAt + 1, the
  // appended ret, which ends the run with the stack empty again.
  int callAt = a.Here();
  a.Jump(kOpCall, sub);  // the last command of the byte code
  Load(a);
  m.R[7] = kFilterMemorySize;
  ASSERT_TRUE(m.Execute(program));
  EXPECT_EQ(m.R[0], 11u);  // restored by popa, then 10 added by the subroutine
  EXPECT_EQ(m.R[1], 2u);
  EXPECT_EQ(m.R[2], 0x1234u);
  EXPECT_EQ(m.R[4], kFlagCarry | kFlagSign);
  EXPECT_EQ(m.R[5], uint32_t(callAt + 1));
  EXPECT_EQ(m.R[7], kFilterMemorySize);
  // pusha stored R0 at 0x40000 - 4 (since overwritten) and R1 below it.
  EXPECT_EQ(LoadLe32(m.Memory + kFilterMemorySize - 8), 2u);
}

TEST_F(Machine, RetEndsTheRunWhenTheStackIsEmpty) {
  Assembler a;
  // R7 = 0x50000 is above the memory size, so this ret ends the run and the mov after it never
  // executes.
  a.Op(kOpMov, R(7), Imm(0x50000)).Op(kOpRet).Op(kOpMov, R(0), Imm(1));
  Load(a);
  m.R[0] = 0;
  EXPECT_TRUE(m.Execute(program));
  EXPECT_EQ(m.R[0], 0u);
  // Below 0x40000 ret follows the stored index; an index past the end ends
  // the run with success.
  Assembler b;
  // Index 1000 is past the four commands, so returning there also ends the run with success and R0
  // untouched.
  b.Op(kOpPush, Imm(1000)).Op(kOpRet).Op(kOpMov, R(0), Imm(1));
  Load(b);
  m.R[7] = kFilterMemorySize;
  EXPECT_TRUE(m.Execute(program));
  EXPECT_EQ(m.R[0], 0u);
}

TEST_F(Machine, BudgetIsExactAndDisablesTheProgram) {
  // mov, then n - 1 taken and one untaken jnz: the budget allows at most
  // 12,499,999 taken jumps here.
  for (uint32_t n : {12500000u, 12500001u}) {
    Assembler a;
    int loop = a.NewLabel();
    // For n, the loop runs n dec and n jnz commands with n - 1 jumps taken: 12,500,000 stays
    // within the budget, 12,500,001 exceeds it by one taken jump and Execute returns false.
    a.Op(kOpMov, R(0), Imm(n)).Bind(loop).Op(kOpDec, R(0)).Jump(kOpJnz, loop);
    Load(a);
    m.R[7] = kFilterMemorySize;
    EXPECT_EQ(m.Execute(program), n == 12500000u) << n;
  }

  Assembler a;
  int loop = a.NewLabel();
  // An endless loop after writing 0x41 to address 0: Run still returns the output as memory holds
  // it, then the program's first command has become ret, so the second run leaves the input alone.
  a.B(kOpMov, Abs(0), Imm(0x41)).Bind(loop).Jump(kOpJmp, loop);
  Load(a);
  std::vector<uint8_t> out = RunOver({1, 2, 3});
  EXPECT_EQ(out, (std::vector<uint8_t>{0x41, 2, 3}));  // output taken as it stands
  EXPECT_EQ(program.Commands[0].Opcode, kOpRet);
  EXPECT_EQ(RunOver({1, 2, 3}), (std::vector<uint8_t>{1, 2, 3}));  // disabled
}

TEST_F(Machine, MemoryOperandsWrapAndOutputIsBounded) {
  Assembler a;
  // With R0 = 0xFFFFFFFF, the address R0 + 0x10 wraps in 32 bits to 0xF, which the first check
  // reads back.
  a.Op(kOpMov, R(0), Imm(0xFFFFFFFF)).Op(kOpMov, Mem(0, 0x10), Imm(0x12345678));
  a.Op(kOpMov, Abs(0x4003FFFF), Imm(0xA1B2C3D4));  // the last byte plus the slack
  Load(a);
  m.R[7] = kFilterMemorySize;
  ASSERT_TRUE(m.Execute(program));
  EXPECT_EQ(LoadLe32(m.Memory + 0xF), 0x12345678u);
  // Only the low byte is checked, at the last address 0x3FFFF; the other three bytes go past the
  // memory end.
  EXPECT_EQ(m.Memory[0x3FFFF], 0xD4);

  struct Case {
    uint32_t pos, size, outPos, outSize;
  } cases[] = {{0x100, 0x40005, 0x100, 5}, {0x3FFF0, 0x10, 0, 0}, {0x4003FFF0, 0xF, 0x3FFF0, 0xF}};
  for (const Case& k : cases) {
    Assembler b;
    b.Op(kOpMov, Abs(kFilterGlobalAddress + kGlobalOutputPos), Imm(k.pos));
    b.Op(kOpMov, Abs(kFilterGlobalAddress + kGlobalOutputSize), Imm(k.size));
    Load(b);
    std::vector<uint8_t> out = RunOver({9, 9});
    EXPECT_EQ(out.size(), k.outSize);
    EXPECT_EQ(lastOutputPos, k.outPos);
  }
}

// Run rather than RunOver is used so the entry can carry the program's static data and the global
// area can stay at its fixed size.
TEST_F(Machine, RunSetsRegistersAndGlobalArea) {
  // R6 is the produced count; the global area carries it at 0x24/0x28, and
  // static data follows the global data.
  Assembler a;
  a.StaticData({0xAA, 0xBB});
  a.Op(kOpMov, Abs(0x100), R(6))
      .Op(kOpMov, Abs(0x104), Abs(kFilterGlobalAddress + kGlobalProducedHigh))
      .Op(kOpMov, Abs(0x108), R(3))
      .Op(kOpMov, Abs(0x10C), Abs(kFilterGlobalAddress + kFilterFixedGlobalSize));
  Load(a);
  FilterEntry e;
  e.Program = &program;
  e.StaticData = program.StaticData.Data();
  e.StaticSize = uint32_t(program.StaticData.Size());
  e.InitRegs[3] = kFilterGlobalAddress;
  e.GlobalData.Resize(kFilterFixedGlobalSize);
  // 0x123456789 does not fit 32 bits: R6 gets the low part 0x23456789 and the high-part word of
  // the global area gets 0x1.
  m.Run(e, 0x123456789ll);
  EXPECT_EQ(LoadLe32(m.Memory + 0x100), 0x23456789u);
  EXPECT_EQ(LoadLe32(m.Memory + 0x104), 0x1u);
  EXPECT_EQ(LoadLe32(m.Memory + 0x108), kFilterGlobalAddress);
  // The static bytes AA BB start right after the fixed global area and read little-endian as
  // 0xBBAA in the low 16 bits.
  EXPECT_EQ(LoadLe32(m.Memory + 0x10C) & 0xFFFF, 0xBBAAu);
  EXPECT_EQ(e.GlobalData.Size(), 0u);  // nothing asked to be kept
}

}  // namespace

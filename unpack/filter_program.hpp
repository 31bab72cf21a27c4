// A parsed filter program and the queued run of one (a filter entry).
#pragma once
#include <cstdint>

#include "platform/byte_array.hpp"
#include "unpack/filter_transforms.hpp"

enum FilterOpcode : uint8_t {
  kOpMov,
  kOpCmp,
  kOpAdd,
  kOpSub,
  kOpJz,
  kOpJnz,
  kOpInc,
  kOpDec,
  kOpJmp,
  kOpXor,
  kOpAnd,
  kOpOr,
  kOpTest,
  kOpJs,
  kOpJns,
  kOpJb,
  kOpJbe,
  kOpJa,
  kOpJae,
  kOpPush,
  kOpPop,
  kOpCall,
  kOpRet,
  kOpNot,
  kOpShl,
  kOpShr,
  kOpSar,
  kOpNeg,
  kOpPusha,
  kOpPopa,
  kOpPushf,
  kOpPopf,
  kOpMovzx,
  kOpMovsx,
  kOpXchg,
  kOpMul,
  kOpDiv,
  kOpAdc,
  kOpSbb,
  kOpNop,
  kOpNative,
};
constexpr int kFilterByteCodeOpcodes = 40;

// Command flags by opcode: bits 0-1 operand count, 0x04 byte mode allowed,
// 0x08 jump, 0x10 call or return, 0x20 reads flags, 0x40 sets flags.
extern const uint8_t kFilterCommandFlags[kFilterByteCodeOpcodes];
constexpr uint8_t kCmdOperandMask = 0x03;
constexpr uint8_t kCmdByteMode = 0x04;
constexpr uint8_t kCmdJump = 0x08;
constexpr uint8_t kCmdCallRet = 0x10;

enum FilterOperandKind : uint8_t {
  kOperandRegister = 0,
  kOperandImmediate = 1,
  kOperandMemory = 2,
  kOperandNone = 3,
};

struct FilterOperand {
  uint8_t Kind = kOperandNone;
  // Register operands: the register. Memory operands: the base register, or 8
  // (a register that always holds 0) for an absolute address.
  uint8_t Reg = 0;
  // Immediate operands: the value. Writes to an immediate change this value.
  uint32_t Value = 0;
  uint32_t Base = 0;
};

struct FilterCommand {
  uint8_t Opcode = kOpRet;
  bool ByteMode = false;
  FilterOperand Op1;
  FilterOperand Op2;
};

class FilterProgram {
 public:
  FilterProgram() = default;
  ~FilterProgram();
  FilterProgram(const FilterProgram&) = delete;
  FilterProgram& operator=(const FilterProgram&) = delete;

  void Clear();
  FilterCommand& Append();

  FilterCommand* Commands = nullptr;
  uint32_t CommandCount = 0;
  ByteArray StaticData;

 private:
  uint32_t capacity_ = 0;
};

// One queued run of a program over a window block.
struct FilterEntry {
  uint32_t BlockStart = 0;
  uint32_t BlockLength = 0;
  uint32_t RunCount = 0;
  uint32_t SlotIndex = 0;
  bool Deferred = false;
  uint32_t InitRegs[7] = {};
  // The slot's program (shared: a failed run disables it for later runs).
  FilterProgram* Program = nullptr;
  // The slot's static data when it has 1..0x1FFF bytes (it never changes
  // after parsing and lives as long as the slot, which outlives the entry).
  const uint8_t* StaticData = nullptr;
  uint32_t StaticSize = 0;
  ByteArray GlobalData;
  // Set by the run.
  uint32_t OutputPos = 0;
  uint32_t OutputSize = 0;
};

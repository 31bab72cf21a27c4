// A small assembler for filter-machine byte code, so tests can send real
// programs: every opcode, byte mode, all operand forms, labels for jumps and
// calls (sent as absolute targets, or as raw relative numbers), static data,
// and a wrong check byte on request.
#pragma once
#include <cstdint>
#include <vector>

#include "pack/filter_bit_writer.hpp"
#include "unpack/filter_program.hpp"

namespace fasm {

struct Operand {
  enum Kind { None, Reg, Imm, Mem, MemBase, Abs, Label } kind = None;
  uint32_t reg = 0;
  uint32_t value = 0;
};
inline Operand R(int n) {
  return {Operand::Reg, uint32_t(n), 0};
}
inline Operand Imm(uint32_t v) {
  return {Operand::Imm, 0, v};
}
// [Rn]
inline Operand Mem(int n) {
  return {Operand::Mem, uint32_t(n), 0};
}
// [Rn + base]
inline Operand Mem(int n, uint32_t base) {
  return {Operand::MemBase, uint32_t(n), base};
}
// [address]
inline Operand Abs(uint32_t address) {
  return {Operand::Abs, 0, address};
}

class Assembler {
 public:
  // Emits a command in 32-bit mode, or byte mode with B().
  Assembler& Op(FilterOpcode op, Operand a = {}, Operand b = {}) { return Add(op, false, a, b); }
  Assembler& B(FilterOpcode op, Operand a = {}, Operand b = {}) { return Add(op, true, a, b); }
  // A jump or call to a label.
  Assembler& Jump(FilterOpcode op, int label) {
    return Add(op, false, {Operand::Label, 0, uint32_t(label)}, {});
  }
  int NewLabel() {
    labels_.push_back(-1);
    return int(labels_.size()) - 1;
  }
  Assembler& Bind(int label) {
    labels_[size_t(label)] = int(commands_.size());
    return *this;
  }
  int Here() const { return int(commands_.size()); }
  Assembler& StaticData(std::vector<uint8_t> data) {
    static_ = std::move(data);
    return *this;
  }

  std::vector<uint8_t> Finish(bool wrongCheck = false) const {
    FilterBitWriter w;
    w.WriteBits(0, 8);  // the check byte, filled in below
    if (static_.empty()) {
      w.WriteBits(0, 1);
    } else {
      w.WriteBits(1, 1);
      w.WriteNumber(uint32_t(static_.size() - 1));
      for (uint8_t b : static_) w.WriteByte(b);
    }
    for (const Cmd& c : commands_) {
      if (c.op < 8) {
        w.WriteBits(c.op, 4);
      } else {
        w.WriteBits(c.op + 24, 6);
      }
      uint8_t flags = kFilterCommandFlags[c.op];
      if (flags & kCmdByteMode) w.WriteBits(c.byteMode ? 1 : 0, 1);
      int n = flags & kCmdOperandMask;
      if (n >= 1) Put(w, c.a, c.byteMode);
      if (n >= 2) Put(w, c.b, c.byteMode);
    }
    std::vector<uint8_t> code = w.Bytes();
    uint8_t x = 0;
    for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
    code[0] = uint8_t(wrongCheck ? x ^ 0x55 : x);
    return code;
  }

 private:
  struct Cmd {
    uint8_t op;
    bool byteMode;
    Operand a, b;
  };
  Assembler& Add(FilterOpcode op, bool byteMode, Operand a, Operand b) {
    commands_.push_back({uint8_t(op), byteMode, a, b});
    return *this;
  }
  void Put(FilterBitWriter& w, const Operand& o, bool byteMode) const {
    switch (o.kind) {
      case Operand::Reg:
        w.WriteBits(8 | o.reg, 4);
        break;
      case Operand::Imm:
        w.WriteBits(0, 2);
        if (byteMode) {
          w.WriteBits(o.value & 0xFF, 8);
        } else {
          w.WriteNumber(o.value);
        }
        break;
      case Operand::Label:  // absolute command index: number >= 256
        w.WriteBits(0, 2);
        w.WriteNumber(uint32_t(labels_[o.value]) + 256);
        break;
      case Operand::Mem:
        w.WriteBits(2, 3);
        w.WriteBits(o.reg, 3);
        break;
      case Operand::MemBase:
        w.WriteBits(6, 4);
        w.WriteBits(o.reg, 3);
        w.WriteNumber(o.value);
        break;
      case Operand::Abs:
        w.WriteBits(7, 4);
        w.WriteNumber(o.value);
        break;
      case Operand::None:
        break;
    }
  }
  std::vector<Cmd> commands_;
  std::vector<int> labels_;
  std::vector<uint8_t> static_;
};

}  // namespace fasm

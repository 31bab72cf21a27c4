// Filter-machine programs of our own that do what the native transforms do,
// written with the test assembler. Run through the interpreter they must give
// the native transforms' output: a check of both the interpreter and the
// transforms.
#pragma once
#include <vector>

#include "tests/streams/filter_assembler.hpp"

namespace fasm {

constexpr uint32_t kGlobal = kFilterGlobalAddress;
// Scratch variables of the programs, in the global area behind the fixed part.
constexpr uint32_t kVar = kFilterGlobalAddress + 0x1000;

// Sets R3 = |R3| (a subroutine ending in ret).
inline void AbsR3(Assembler& a, int label) {
  int done = a.NewLabel();
  // Comparing with zero sets the sign flag from R3, and jns skips the negation when the top bit is
  // clear: R3 = -5 becomes 5, while R3 = 7 reaches ret unchanged. Callers enter it with
  // Jump(kOpCall, label).
  a.Bind(label).Op(kOpCmp, R(3), Imm(0)).Jump(kOpJns, done).Op(kOpNeg, R(3)).Bind(done).Op(kOpRet);
}

// x86 calls (and jumps with jumpsToo): R4 size, R6 offset.
inline std::vector<uint8_t> X86Program(bool jumpsToo) {
  Assembler a;
  int loop = a.NewLabel(), conv = a.NewLabel(), negative = a.NewLabel(), skip = a.NewLabel(),
      end = a.NewLabel();
  // Sizes at or above this bound end the program at once and leave the data as it is.
  a.Op(kOpCmp, R(4), Imm(0x3C000)).Jump(kOpJae, end);
  // R2 = size - 4 bounds the opcode positions so that four bytes follow each one examined: size 10
  // examines positions 0 to 5.
  a.Op(kOpMov, R(2), R(4)).Op(kOpSub, R(2), Imm(4)).Jump(kOpJs, end);  // size < 4
  a.Op(kOpMov, R(1), Imm(0));
  a.Bind(loop).Op(kOpCmp, R(1), R(2)).Jump(kOpJae, end);
  // The byte is zero-extended, and R1 then points at the four operand bytes.
  a.Op(kOpMovzx, R(0), Mem(1)).Op(kOpInc, R(1));
  a.Op(kOpCmp, R(0), Imm(0xE8)).Jump(kOpJz, conv);
  if (jumpsToo) a.Op(kOpCmp, R(0), Imm(0xE9)).Jump(kOpJz, conv);
  a.Jump(kOpJmp, loop);
  a.Bind(conv).Op(kOpMov, R(3), R(1)).Op(kOpAdd, R(3), R(6));  // cur
  a.Op(kOpMov, R(0), Mem(1)).Op(kOpCmp, R(0), Imm(0)).Jump(kOpJs, negative);
  a.Op(kOpCmp, R(0), Imm(0x1000000)).Jump(kOpJae, skip);
  // A non-negative operand below the bound becomes operand - cur: 500 at cur 100 is stored as 400.
  a.Op(kOpSub, R(0), R(3)).Op(kOpMov, Mem(1), R(0)).Jump(kOpJmp, skip);
  // A negative operand is changed only when operand + cur is not negative, and then 0x1000000 is
  // added. For example, -16 at cur 100 gives 84, so 0xFFFFF0 is stored.
  a.Bind(negative).Op(kOpMov, R(5), R(0)).Op(kOpAdd, R(5), R(3)).Jump(kOpJs, skip);
  a.Op(kOpAdd, R(0), Imm(0x1000000)).Op(kOpMov, Mem(1), R(0));
  // Stepping past the operand keeps its bytes from being taken for opcodes.
  a.Bind(skip).Op(kOpAdd, R(1), Imm(4)).Jump(kOpJmp, loop);
  a.Bind(end);
  return a.Finish();
}

// Delta: R0 channels, R4 size.
inline std::vector<uint8_t> DeltaProgram() {
  Assembler a;
  int chan = a.NewLabel(), inner = a.NewLabel(), next = a.NewLabel(), end = a.NewLabel();
  // Output starts at size, so results go behind the input.
  a.Op(kOpMov, Abs(kGlobal + kGlobalOutputPos), R(4));
  a.Op(kOpCmp, R(4), Imm(0x1E000)).Jump(kOpJae, end);
  // R1 reads the input straight through, channel after channel; R2 is the channel.
  a.Op(kOpMov, R(1), Imm(0)).Op(kOpMov, R(2), Imm(0));
  a.Op(kOpMov, R(6), R(4)).Op(kOpAdd, R(6), R(4));  // 2 * size
  a.Bind(chan).Op(kOpCmp, R(2), R(0)).Jump(kOpJae, end);
  a.Op(kOpMov, R(3), R(4)).Op(kOpAdd, R(3), R(2)).Op(kOpMov, R(5), Imm(0));
  a.Bind(inner).Op(kOpCmp, R(3), R(6)).Jump(kOpJae, next);
  // The byte-mode sub keeps a running low byte per channel, and channel c's results go to size +
  // c, size + c + channels, and so on. With 2 channels and input a b c d, output bytes 0 and 2 get
  // -a and -a-b, and bytes 1 and 3 get -c and -c-d, all mod 256.
  a.B(kOpSub, R(5), Mem(1)).Op(kOpInc, R(1)).B(kOpMov, Mem(3), R(5));
  a.Op(kOpAdd, R(3), R(0)).Jump(kOpJmp, inner);
  a.Bind(next).Op(kOpInc, R(2)).Jump(kOpJmp, chan);
  a.Bind(end);
  return a.Finish();
}

// Text case: R4 size.
inline std::vector<uint8_t> TextCaseProgram() {
  Assembler a;
  int loop = a.NewLabel(), store = a.NewLabel(), done = a.NewLabel(), end = a.NewLabel();
  a.Op(kOpCmp, R(4), Imm(0x1E000)).Jump(kOpJae, end);
  // R1 reads from 0, and R2 writes from size on, behind the input.
  a.Op(kOpMov, R(1), Imm(0)).Op(kOpMov, R(2), R(4));
  a.Bind(loop).Op(kOpCmp, R(1), R(4)).Jump(kOpJae, done);
  a.Op(kOpMovzx, R(0), Mem(1)).Op(kOpInc, R(1));
  a.Op(kOpCmp, R(0), Imm(2)).Jump(kOpJnz, store);
  a.Op(kOpMovzx, R(0), Mem(1)).Op(kOpInc, R(1));
  // After a 2, a second 2 stores a single 2, and any other byte is stored less 32: 2, 97 becomes
  // 65.
  a.Op(kOpCmp, R(0), Imm(2)).Jump(kOpJz, store);
  a.Op(kOpSub, R(0), Imm(32));
  a.Bind(store).B(kOpMov, Mem(2), R(0)).Op(kOpInc, R(2)).Jump(kOpJmp, loop);
  // R2 - size is the count written: input 2, 97, 98 gives 65, 98 and an output size of 2.
  a.Bind(done).Op(kOpSub, R(2), R(4));
  a.Op(kOpMov, Abs(kGlobal + kGlobalOutputSize), R(2));
  a.Op(kOpMov, Abs(kGlobal + kGlobalOutputPos), R(4));
  a.Bind(end);
  return a.Finish();
}

// RGB: R0 width + 3, R1 first pixel, R4 size. Variables: j, posR, up, ul,
// pa, pb, pc at kVar + 0, 4, ..., 24.
inline std::vector<uint8_t> RgbProgram() {
  Assembler a;
  int chan = a.NewLabel(), pixel = a.NewLabel(), nopred = a.NewLabel(), notprev = a.NewLabel(),
      useul = a.NewLabel(), havepred = a.NewLabel(), next = a.NewLabel(), green = a.NewLabel(),
      gloop = a.NewLabel(), end = a.NewLabel(), abs = a.NewLabel();
  const uint32_t vJ = kVar, vPos = kVar + 4, vUp = kVar + 8, vUl = kVar + 12, vPa = kVar + 16,
                 vPb = kVar + 20, vPc = kVar + 24;
  a.Op(kOpMov, Abs(kGlobal + kGlobalOutputPos), R(4));
  a.Op(kOpCmp, R(4), Imm(0x1E000)).Jump(kOpJae, end);
  a.Op(kOpCmp, R(1), Imm(0)).Jump(kOpJs, end);
  // The first pixel is kept for the green pass, since R1 is reused as the previous value.
  a.Op(kOpMov, Abs(vPos), R(1));
  a.Op(kOpMov, R(5), R(0)).Op(kOpSub, R(5), Imm(3));  // w
  // R6 reads the coded bytes in order through all three channels; vJ counts the channel.
  a.Op(kOpMov, R(6), Imm(0)).Op(kOpMov, Abs(vJ), Imm(0));
  a.Bind(chan).Op(kOpMov, R(0), Abs(vJ)).Op(kOpCmp, R(0), Imm(3)).Jump(kOpJae, green);
  a.Op(kOpMov, R(1), Imm(0));  // prev
  a.Bind(pixel).Op(kOpCmp, R(0), R(4)).Jump(kOpJae, next);
  a.Op(kOpMov, R(3), R(1));  // the prediction, prev unless the row above exists
  // Positions below width + 3 have no row above and keep prev as the prediction. Otherwise R2
  // becomes the output index of the byte width positions back.
  a.Op(kOpMov, R(2), R(0)).Op(kOpSub, R(2), R(5)).Op(kOpCmp, R(2), Imm(3)).Jump(kOpJs, nopred);
  a.Op(kOpAdd, R(2), R(4));
  a.Op(kOpMovzx, R(3), Mem(2)).Op(kOpMov, Abs(vUp), R(3));
  // Base 0xFFFFFFFD wraps to an offset of -3, the byte left of up.
  a.Op(kOpMovzx, R(3), Mem(2, 0xFFFFFFFD)).Op(kOpMov, Abs(vUl), R(3));
  // pa = |up - ul|, pb = |prev - ul|, pc = |prev + up - 2 ul|
  a.Op(kOpMov, R(3), Abs(vUp)).Op(kOpSub, R(3), Abs(vUl)).Jump(kOpCall, abs);
  a.Op(kOpMov, Abs(vPa), R(3));
  a.Op(kOpMov, R(3), R(1)).Op(kOpSub, R(3), Abs(vUl)).Jump(kOpCall, abs);
  a.Op(kOpMov, Abs(vPb), R(3));
  a.Op(kOpMov, R(3), R(1)).Op(kOpAdd, R(3), Abs(vUp)).Op(kOpSub, R(3), Abs(vUl));
  a.Op(kOpSub, R(3), Abs(vUl)).Jump(kOpCall, abs);
  a.Op(kOpMov, Abs(vPc), R(3));
  a.Op(kOpMov, R(2), Abs(vPa));
  // With unsigned ja, prev is chosen when pa is at most both pb and pc, up when pb is at most pc,
  // and ul otherwise. For example, prev 10, up 20 and ul 12 give pa 8, pb 2 and pc 6, so 20 is
  // predicted.
  a.Op(kOpCmp, R(2), Abs(vPb)).Jump(kOpJa, notprev);
  a.Op(kOpCmp, R(2), Abs(vPc)).Jump(kOpJa, notprev);
  a.Op(kOpMov, R(3), R(1)).Jump(kOpJmp, havepred);
  a.Bind(notprev).Op(kOpMov, R(2), Abs(vPb)).Op(kOpCmp, R(2), Abs(vPc)).Jump(kOpJa, useul);
  a.Op(kOpMov, R(3), Abs(vUp)).Jump(kOpJmp, havepred);
  a.Bind(useul).Op(kOpMov, R(3), Abs(vUl));
  a.Bind(havepred).Bind(nopred);
  // The decoded byte is (prediction - coded) & 0xFF; it becomes prev and is stored at size +
  // position.
  a.Op(kOpMovzx, R(2), Mem(6)).Op(kOpSub, R(3), R(2)).Op(kOpAnd, R(3), Imm(0xFF));
  a.Op(kOpInc, R(6)).Op(kOpMov, R(1), R(3));
  a.Op(kOpMov, R(2), R(4)).Op(kOpAdd, R(2), R(0)).B(kOpMov, Mem(2), R(3));
  a.Op(kOpAdd, R(0), Imm(3)).Jump(kOpJmp, pixel);
  a.Bind(next).Op(kOpMov, R(0), Abs(vJ)).Op(kOpInc, R(0)).Op(kOpMov, Abs(vJ), R(0));
  a.Jump(kOpJmp, chan);
  // The green pass steps by 3 from the first pixel and stops below size - 2, so both following
  // bytes stay inside.
  a.Bind(green).Op(kOpMov, R(0), Abs(vPos)).Op(kOpMov, R(5), R(4)).Op(kOpSub, R(5), Imm(2));
  a.Bind(gloop).Op(kOpCmp, R(0), R(5)).Jump(kOpJae, end);
  a.Op(kOpMov, R(2), R(4)).Op(kOpAdd, R(2), R(0)).Op(kOpMovzx, R(3), Mem(2, 1));
  // The middle byte of each triple is added, with byte wrap, to its two neighbours: 200 + 100
  // stores 44.
  a.B(kOpAdd, Mem(2), R(3)).B(kOpAdd, Mem(2, 2), R(3));
  a.Op(kOpAdd, R(0), Imm(3)).Jump(kOpJmp, gloop);
  // This ret ends the run, so execution never falls into AbsR3, which is placed behind it.
  a.Bind(end).Op(kOpMov, R(7), Imm(0x40000)).Op(kOpRet);  // done
  AbsR3(a, abs);
  return a.Finish();
}

// IA-64: R4 size, R6 offset. The slot masks travel as static data (placed
// right after the 0x40 global bytes).
inline std::vector<uint8_t> Ia64Program() {
  Assembler a;
  a.StaticData(std::vector<uint8_t>(kIa64SlotMasks, kIa64SlotMasks + 16));
  const uint32_t vMask = kVar;
  int bundle = a.NewLabel(), next = a.NewLabel(), end = a.NewLabel();
  a.Op(kOpCmp, R(4), Imm(0x3C000)).Jump(kOpJae, end);
  a.Op(kOpCmp, R(4), Imm(21)).Jump(kOpJb, end);
  // R5 = offset / 16, the number of the first 16-byte unit; it rises by one per unit at next.
  a.Op(kOpMov, R(5), R(6)).Op(kOpShr, R(5), Imm(4));
  a.Op(kOpMov, R(1), Imm(0)).Op(kOpMov, R(2), R(4)).Op(kOpSub, R(2), Imm(21));
  a.Bind(bundle).Op(kOpCmp, R(1), R(2)).Jump(kOpJae, end);
  // This takes the low 5 bits of the unit's first byte, less 16. Values below 16 skip the unit,
  // and the rest index the 16 mask bytes.
  a.Op(kOpMovzx, R(0), Mem(1)).Op(kOpAnd, R(0), Imm(0x1F)).Op(kOpSub, R(0), Imm(16));
  a.Jump(kOpJs, next);
  // Mem(0, base) reads [R0 + base], where the static data sits behind the fixed global part.
  a.Op(kOpMovzx, R(0), Mem(0, kGlobal + kFilterFixedGlobalSize)).Op(kOpMov, Abs(vMask), R(0));
  for (uint32_t i = 0; i < 3; ++i) {
    int skip = a.NewLabel();
    // Slot i starts at bit s = 41i + 5; the 4 bits at s + 37 are tested and the 20 bits at s + 13
    // are changed. For i = 1, s = 46, op = 83 (byte 10, shift 3) and field = 59 (byte 7, shift 3).
    uint32_t s = 41 * i + 5, op = s + 37, field = s + 13;
    a.Op(kOpTest, Abs(vMask), Imm(1u << i)).Jump(kOpJz, skip);
    a.Op(kOpMov, R(0), Mem(1, op / 8)).Op(kOpShr, R(0), Imm(op & 7)).Op(kOpAnd, R(0), Imm(0xF));
    // Only slots whose mask bit is set and whose 4 bits equal 5 go on.
    a.Op(kOpCmp, R(0), Imm(5)).Jump(kOpJnz, skip);
    // R3 keeps the whole 32-bit word. The field less R5, wrapped to 20 bits, is shifted back and
    // merged in with the old field bits cleared; a shift of at most 7 plus 20 bits fits in the
    // word.
    a.Op(kOpMov, R(0), Mem(1, field / 8)).Op(kOpMov, R(3), R(0));
    a.Op(kOpShr, R(0), Imm(field & 7)).Op(kOpAnd, R(0), Imm(0xFFFFF));
    a.Op(kOpSub, R(0), R(5)).Op(kOpAnd, R(0), Imm(0xFFFFF)).Op(kOpShl, R(0), Imm(field & 7));
    a.Op(kOpAnd, R(3), Imm(~(0xFFFFFu << (field & 7)))).Op(kOpOr, R(3), R(0));
    a.Op(kOpMov, Mem(1, field / 8), R(3));
    a.Bind(skip);
  }
  a.Bind(next).Op(kOpAdd, R(1), Imm(16)).Op(kOpInc, R(5)).Jump(kOpJmp, bundle);
  a.Bind(end);
  return a.Finish();
}

// Audio: R0 channels, R4 size. All predictor state lives in variables.
inline std::vector<uint8_t> AudioProgram() {
  Assembler a;
  const uint32_t vCh = kVar, vJ = kVar + 4, vPrev = kVar + 8, vDl = kVar + 12, vD1 = kVar + 16,
                 vD2 = kVar + 20, vD3 = kVar + 24, vK1 = kVar + 28, vK2 = kVar + 32,
                 vK3 = kVar + 36, vN = kVar + 40, vS = kVar + 44;  // seven sums
  int chan = a.NewLabel(), sample = a.NewLabel(), advance = a.NewLabel(), next = a.NewLabel(),
      end = a.NewLabel(), abs = a.NewLabel();
  a.Op(kOpMov, Abs(kGlobal + kGlobalOutputPos), R(4));
  a.Op(kOpCmp, R(4), Imm(0x1E000)).Jump(kOpJae, end);
  // R6 reads the coded bytes in order over all channels; vJ is the channel.
  a.Op(kOpMov, Abs(vCh), R(0)).Op(kOpMov, R(6), Imm(0)).Op(kOpMov, Abs(vJ), Imm(0));
  a.Bind(chan).Op(kOpMov, R(1), Abs(vJ)).Op(kOpCmp, R(1), Abs(vCh)).Jump(kOpJae, end);
  // Every variable from vPrev through the last sum is reset to zero for each channel.
  for (uint32_t v = vPrev; v < vS + 28; v += 4) a.Op(kOpMov, Abs(v), Imm(0));
  a.Bind(sample).Op(kOpCmp, R(1), R(4)).Jump(kOpJae, next);
  // Order matters here: D2 takes Dl - D1 before D1 is overwritten with Dl.
  a.Op(kOpMov, R(0), Abs(vD2)).Op(kOpMov, Abs(vD3), R(0));
  a.Op(kOpMov, R(0), Abs(vDl)).Op(kOpSub, R(0), Abs(vD1)).Op(kOpMov, Abs(vD2), R(0));
  a.Op(kOpMov, R(0), Abs(vDl)).Op(kOpMov, Abs(vD1), R(0));
  a.Op(kOpMov, R(0), Abs(vPrev)).Op(kOpShl, R(0), Imm(3));
  const uint32_t ks[3] = {vK1, vK2, vK3}, ds[3] = {vD1, vD2, vD3};
  for (int t = 0; t < 3; ++t) {
    a.Op(kOpMov, R(2), Abs(ks[t])).Op(kOpMul, R(2), Abs(ds[t])).Op(kOpAdd, R(0), R(2));
  }
  // The prediction is (8 prev + K1 D1 + K2 D2 + K3 D3) >> 3, arithmetic, kept to its low byte.
  a.Op(kOpSar, R(0), Imm(3)).Op(kOpAnd, R(0), Imm(0xFF));  // the prediction
  a.Op(kOpMovzx, R(2), Mem(6)).Op(kOpInc, R(6));           // the coded byte
  a.Op(kOpMov, R(3), R(0)).Op(kOpSub, R(3), R(2)).Op(kOpAnd, R(3), Imm(0xFF));
  a.Op(kOpMov, R(5), R(4)).Op(kOpAdd, R(5), R(1)).B(kOpMov, Mem(5), R(3));
  // Dl is the difference decoded - prev, with its low byte sign-extended.
  a.Op(kOpMov, R(0), R(3)).Op(kOpSub, R(0), Abs(vPrev)).Op(kOpMovsx, R(0), R(0));
  a.Op(kOpMov, Abs(vDl), R(0)).Op(kOpMov, Abs(vPrev), R(3));
  a.Op(kOpMovsx, R(2), R(2)).Op(kOpShl, R(2), Imm(3));  // e
  // S0 gathers |e|, and the loop below adds |e - Dt| to sum 2t+1 and |e + Dt| to sum 2t+2.
  a.Op(kOpMov, R(3), R(2)).Jump(kOpCall, abs).Op(kOpAdd, Abs(vS), R(3));
  for (int t = 0; t < 3; ++t) {
    a.Op(kOpMov, R(3), R(2)).Op(kOpSub, R(3), Abs(ds[t])).Jump(kOpCall, abs);
    a.Op(kOpAdd, Abs(vS + 4 + 8 * t), R(3));
    a.Op(kOpMov, R(3), R(2)).Op(kOpAdd, R(3), Abs(ds[t])).Jump(kOpCall, abs);
    a.Op(kOpAdd, Abs(vS + 8 + 8 * t), R(3));
  }
  a.Op(kOpMov, R(0), Abs(vN)).Op(kOpMov, R(3), R(0)).Op(kOpInc, R(3)).Op(kOpMov, Abs(vN), R(3));
  // The count before the increment is tested, so adaptation runs at samples 0, 32, 64 and so on.
  a.Op(kOpTest, R(0), Imm(31)).Jump(kOpJnz, advance);
  a.Op(kOpMov, R(0), Abs(vS)).Op(kOpMov, R(3), Imm(0));
  for (uint32_t t = 1; t < 7; ++t) {
    int skip = a.NewLabel();
    // Because the comparison is strict, a tie keeps the lower index; R3 ends as the index of the
    // smallest sum.
    a.Op(kOpCmp, Abs(vS + 4 * t), R(0)).Jump(kOpJae, skip);
    a.Op(kOpMov, R(0), Abs(vS + 4 * t)).Op(kOpMov, R(3), Imm(t)).Bind(skip);
  }
  for (uint32_t t = 0; t < 7; ++t) a.Op(kOpMov, Abs(vS + 4 * t), Imm(0));
  for (uint32_t t = 0; t < 3; ++t) {
    int notDown = a.NewLabel(), notUp = a.NewLabel();
    a.Op(kOpCmp, R(3), Imm(2 * t + 1)).Jump(kOpJnz, notDown);
    // Index 2t+1 decrements Kt unless Kt is below -16, and index 2t+2 increments it while it is
    // below 16. Index 0 changes nothing.
    a.Op(kOpCmp, Abs(ks[t]), Imm(0xFFFFFFF0u)).Jump(kOpJs, advance);
    a.Op(kOpDec, Abs(ks[t])).Jump(kOpJmp, advance);
    a.Bind(notDown).Op(kOpCmp, R(3), Imm(2 * t + 2)).Jump(kOpJnz, notUp);
    a.Op(kOpCmp, Abs(ks[t]), Imm(16)).Jump(kOpJns, advance);
    a.Op(kOpInc, Abs(ks[t])).Jump(kOpJmp, advance);
    a.Bind(notUp);
  }
  // A channel's samples are interleaved at j, j + channels, and so on.
  a.Bind(advance).Op(kOpAdd, R(1), Abs(vCh)).Jump(kOpJmp, sample);
  a.Bind(next).Op(kOpMov, R(0), Abs(vJ)).Op(kOpInc, R(0)).Op(kOpMov, Abs(vJ), R(0));
  a.Jump(kOpJmp, chan);
  // As in RgbProgram, this ret keeps execution out of the AbsR3 behind it.
  a.Bind(end).Op(kOpRet);
  AbsR3(a, abs);
  return a.Finish();
}

}  // namespace fasm

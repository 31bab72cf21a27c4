// Filter speed: the interpreter running programs of ours (byte code) next to
// the native transforms doing the same work, and the raw instruction rate.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tests/streams/filter_programs.hpp"
#include "unpack/filter_machine.hpp"

using namespace fasm;

namespace {

std::vector<uint8_t> Data(size_t n) {
  std::mt19937 rng(3);
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(rng() % 6 == 0 ? 0xE8 : rng());
  return b;
}

// One queued run of `program` over data with R0/R1 as given.
void RunOnce(FilterMachine& m, FilterProgram& program, const std::vector<uint8_t>& data,
             uint32_t r0, uint32_t r1) {
  FilterEntry e;
  e.Program = &program;
  e.StaticData = program.StaticData.Data();
  e.StaticSize = uint32_t(program.StaticData.Size());
  e.InitRegs[0] = r0;
  e.InitRegs[1] = r1;
  e.InitRegs[3] = kFilterGlobalAddress;
  e.InitRegs[4] = uint32_t(data.size());
  e.GlobalData.Resize(kFilterFixedGlobalSize);
  StoreLe32(e.GlobalData.Data() + kGlobalOutputSize, uint32_t(data.size()));
  m.SetMemory(0, data.data(), uint32_t(data.size()));
  m.Run(e, 0);
  benchmark::DoNotOptimize(m.Memory[e.OutputPos]);
}

void Bench(benchmark::State& state, std::vector<uint8_t> code, size_t size, uint32_t r0,
           uint32_t r1) {
  FilterMachine m;
  m.EnsureMemory();
  FilterProgram program;
  m.Parse(code.data(), uint32_t(code.size()), program);
  std::vector<uint8_t> data = Data(size);
  for (auto _ : state) RunOnce(m, program, data, r0, r1);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void NativeBench(benchmark::State& state, FilterKind kind, size_t size, uint32_t r0, uint32_t r1) {
  FilterMachine m;
  m.EnsureMemory();
  // A one-command program as the parser makes it for a standard program.
  FilterProgram program;
  std::vector<uint8_t> code = Assembler().Op(kOpNop).Finish();
  m.Parse(code.data(), uint32_t(code.size()), program);
  program.Commands[0].Opcode = kOpNative;
  program.Commands[0].Op1.Kind = kOperandImmediate;
  program.Commands[0].Op1.Value = uint32_t(kind);
  std::vector<uint8_t> data = Data(size);
  for (auto _ : state) RunOnce(m, program, data, r0, r1);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

constexpr size_t kCode = 0x30000;
constexpr size_t kSplit = 0x1D000;

void BM_InterpretedX86(benchmark::State& s) {
  Bench(s, X86Program(true), kCode, 0, 0);
}
void BM_NativeX86(benchmark::State& s) {
  NativeBench(s, FilterKind::X86CallsJumps, kCode, 0, 0);
}
void BM_InterpretedDelta(benchmark::State& s) {
  Bench(s, DeltaProgram(), kSplit, 4, 0);
}
void BM_NativeDelta(benchmark::State& s) {
  NativeBench(s, FilterKind::Delta, kSplit, 4, 0);
}
void BM_InterpretedRgb(benchmark::State& s) {
  Bench(s, RgbProgram(), kSplit, 3003, 0);
}
void BM_NativeRgb(benchmark::State& s) {
  NativeBench(s, FilterKind::Rgb, kSplit, 3003, 0);
}
void BM_InterpretedAudio(benchmark::State& s) {
  Bench(s, AudioProgram(), kSplit, 4, 0);
}
void BM_NativeAudio(benchmark::State& s) {
  NativeBench(s, FilterKind::Audio, kSplit, 4, 0);
}
void BM_InterpretedIa64(benchmark::State& s) {
  Bench(s, Ia64Program(), kCode, 0, 0);
}
void BM_NativeIa64(benchmark::State& s) {
  NativeBench(s, FilterKind::Ia64, kCode, 0, 0);
}

// Commands per second: a counting loop of three commands per round.
void BM_InstructionRate(benchmark::State& state) {
  Assembler a;
  int loop = a.NewLabel();
  a.Op(kOpMov, R(0), Imm(1000000)).Bind(loop);
  a.B(kOpAdd, Mem(0, 0x100), R(0)).Op(kOpDec, R(0)).Jump(kOpJnz, loop);
  std::vector<uint8_t> code = a.Finish();
  FilterMachine m;
  m.EnsureMemory();
  FilterProgram program;
  m.Parse(code.data(), uint32_t(code.size()), program);
  for (auto _ : state) {
    m.R[7] = kFilterMemorySize;
    benchmark::DoNotOptimize(m.Execute(program));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 3000000);
}

}  // namespace

BENCHMARK(BM_InterpretedX86)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeX86)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedDelta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeDelta)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedAudio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeAudio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedIa64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeIa64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstructionRate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

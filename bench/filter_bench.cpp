// Filter speed: the interpreter running programs of ours (byte code) next to
// the native transforms doing the same work, and the raw instruction rate.
//
// And decoding with filters against decoding without: the corpus's
// executables, bitmaps and sound (build/corpus, or the folder in ZOF_CORPUS;
// see /work/shared/corpus) packed at -m3 with and without filters, then
// decoded with the output checksummed as an extraction does. The packed sizes
// are reported as counters; compare the times of Corpus/<file>/filters and
// Corpus/<file>/plain.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypt/crc32.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "tests/streams/filter_programs.hpp"
#include "unpack/filter_machine.hpp"
#include "unpack/lz_decoder.hpp"

using namespace fasm;

namespace {

// Times the filter machine. Bench parses a byte-code program and runs it through RunOnce.
// NativeBench parses a one-command program and rewrites that command into kOpNative with the
// filter kind as its immediate, so both go through the same Run over the same bytes and registers.
// BM_InstructionRate times Execute on a plain loop. The corpus benchmarks pack each file twice
// with LzEntryEncoder (filters on and off), keep both results, and decode them through ChecksumIo.
// Data returns fixed-seed random bytes where about one byte in six is 0xE8.
std::vector<uint8_t> Data(size_t n) {
  std::mt19937 rng(3);
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(rng() % 6 == 0 ? 0xE8 : rng());
  return b;
}

// One queued run of `program` over data with R0/R1 as given.
void RunOnce(FilterMachine& m, FilterProgram& program, const std::vector<uint8_t>& data,
             uint32_t r0, uint32_t r1) {
  // The entry is rebuilt on every call. R3 gets the global address and R4 the data length. Global
  // data has the fixed size, with the output size stored little-endian at kGlobalOutputSize.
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
  // The input is copied to address 0 before each run, so every iteration starts from the original
  // bytes rather than the last output.
  m.SetMemory(0, data.data(), uint32_t(data.size()));
  m.Run(e, 0);
  // Reading the byte at OutputPos keeps the run's result observable.
  benchmark::DoNotOptimize(m.Memory[e.OutputPos]);
}

void Bench(benchmark::State& state, std::vector<uint8_t> code, size_t size, uint32_t r0,
           uint32_t r1) {
  FilterMachine m;
  // Machine memory is set up once, outside the timed loop.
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
  // Assembling and parsing a single nop yields exactly one command. Commands[0] below depends on
  // that command existing and overwrites its fields.
  std::vector<uint8_t> code = Assembler().Op(kOpNop).Finish();
  m.Parse(code.data(), uint32_t(code.size()), program);
  program.Commands[0].Opcode = kOpNative;
  program.Commands[0].Op1.Kind = kOperandImmediate;
  program.Commands[0].Op1.Value = uint32_t(kind);
  std::vector<uint8_t> data = Data(size);
  for (auto _ : state) RunOnce(m, program, data, r0, r1);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// kCode is 196608 bytes, used for the x86 and IA-64 filters; kSplit is 118784, used for the
// others.
constexpr size_t kCode = 0x30000;
constexpr size_t kSplit = 0x1D000;

// Each interpreted/native pair gets the same data size and the same R0/R1, so their times compare
// the same work.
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
void BM_InterpretedTextCase(benchmark::State& s) {
  Bench(s, TextCaseProgram(), kSplit, 0, 0);
}
void BM_NativeTextCase(benchmark::State& s) {
  NativeBench(s, FilterKind::TextCase, kSplit, 0, 0);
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
  // R0 starts at 1000000. Each round adds R0 into memory at 0x100, decrements R0, and jumps back
  // while it is nonzero. That is 1000000 rounds of three commands, the 3000000 items reported; the
  // first mov is not counted.
  a.Op(kOpMov, R(0), Imm(1000000)).Bind(loop);
  a.B(kOpAdd, Mem(0, 0x100), R(0)).Op(kOpDec, R(0)).Jump(kOpJnz, loop);
  std::vector<uint8_t> code = a.Finish();
  FilterMachine m;
  m.EnsureMemory();
  FilterProgram program;
  m.Parse(code.data(), uint32_t(code.size()), program);
  for (auto _ : state) {
    // R7 is set to kFilterMemorySize before every Execute, so each iteration starts with the same
    // register value.
    m.R[7] = kFilterMemorySize;
    benchmark::DoNotOptimize(m.Execute(program));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 3000000);
}

// Packed data in, checksummed output out, as an extraction decodes.
class ChecksumIo final : public DecoderIo {
 public:
  explicit ChecksumIo(const std::vector<uint8_t>& packed) : packed_(packed) {}
  // Call Restart before each decode: it rewinds the packed input and resets the checksum and byte
  // count.
  void Restart() {
    pos_ = 0;
    Crc = 0xFFFFFFFFu;
    Size = 0;
  }
  int ReadPacked(uint8_t* buffer, int count) override {
    // Near the end this returns fewer bytes than asked, and 0 once the packed input is used up.
    size_t n = std::min(packed_.size() - pos_, size_t(count));
    std::copy(packed_.begin() + std::ptrdiff_t(pos_), packed_.begin() + std::ptrdiff_t(pos_ + n),
              buffer);
    pos_ += n;
    return int(n);
  }
  void WriteUnpacked(const uint8_t* data, size_t count) override {
    // Crc runs from 0xFFFFFFFF over the output so the checksum work is timed; only Size is
    // compared afterwards.
    Crc = Crc32Update(Crc, data, count);
    Size += count;
  }
  uint32_t Crc = 0xFFFFFFFFu;
  size_t Size = 0;

 private:
  // The vector is held by reference and must outlive this object; here it lives in Packed's static
  // cache.
  const std::vector<uint8_t>& packed_;
  size_t pos_ = 0;
};

// Size is the unpacked length; Filtered and Plain are the two packed streams of that file.
struct PackedFile {
  size_t Size = 0;
  std::vector<uint8_t> Filtered, Plain;
};

std::string CorpusDir() {
  const char* dir = std::getenv("ZOF_CORPUS");
  // ZOF_CORPUS, when set, replaces the default build/corpus under the source tree.
  return dir != nullptr ? dir : std::string(ZOF_SOURCE_DIR) + "/build/corpus";
}

// Packs a corpus file both ways once (outside the timed loop).
const PackedFile& Packed(const std::string& name) {
  // The cache lasts for the whole process. The filters and plain benchmarks for a file share one
  // entry, so each file is packed once. References into a std::map stay valid as more entries are
  // added.
  static std::map<std::string, PackedFile> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  PackedFile& p = cache[name];
  std::ifstream file(CorpusDir() + "/" + name, std::ios::binary);
  // A missing or unreadable file yields empty data and a Size of 0.
  const std::vector<uint8_t> data(std::istreambuf_iterator<char>(file), {});
  p.Size = data.size();
  for (bool filters : {true, false}) {
    // Both passes use level 3; the third argument switches filters on, then off.
    LzEntryEncoder encoder(3, false, filters);
    size_t offset = 0;
    std::vector<uint8_t>& out = filters ? p.Filtered : p.Plain;
    // Each chunk the encoder emits is appended to the vector for the current pass.
    encoder.Encode(VectorReader(data, offset), [&out](const uint8_t* bytes, size_t n) {
      out.insert(out.end(), bytes, bytes + n);
    });
  }
  return p;
}

void BM_Corpus(benchmark::State& state, const std::string& name, bool filters) {
  const PackedFile& p = Packed(name);
  const std::vector<uint8_t>& packed = filters ? p.Filtered : p.Plain;
  ChecksumIo io(packed);
  LzDecoder decoder(io);
  // The window is allocated once and reused by every iteration.
  decoder.AllocateWindow();
  for (auto _ : state) {
    io.Restart();
    // The unpacked size is set again before each Decode, because each iteration decodes the entry
    // from the start.
    decoder.SetUnpackedSize(int64_t(p.Size));
    decoder.Decode(29, false);
    // Only the output length is compared with the original.
    if (io.Size != p.Size) state.SkipWithError("decoded size differs");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.Size));
  state.counters["packed"] = double(packed.size());
  // Both rows of a file report the same saving%. For example, 900 filtered bytes against 1000
  // plain bytes gives 10.
  state.counters["saving%"] = 100.0 * (1.0 - double(p.Filtered.size()) / double(p.Plain.size()));
}

void RegisterCorpus() {
  const char* files[] = {"pe32/libgnat-12.dll", "pe64/comctl32.dll", "pe64/user32.dll",
                         "image/logo.bmp",      "image/rose.bmp",    "image/wizard.bmp",
                         "audio/speech.wav"};
  for (const char* f : files) {
    // Files absent from the corpus are skipped, so which benchmarks exist depends on the files
    // found.
    if (!std::ifstream(CorpusDir() + "/" + f).good()) continue;
    for (bool filters : {true, false}) {
      // The lambda copies f (a pointer to a string literal) and filters, because it runs after
      // RegisterCorpus has returned.
      benchmark::RegisterBenchmark(
          ("Corpus/" + std::string(f) + (filters ? "/filters" : "/plain")).c_str(),
          [f, filters](benchmark::State& s) { BM_Corpus(s, f, filters); })
          ->Unit(benchmark::kMillisecond);
    }
  }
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
BENCHMARK(BM_InterpretedTextCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeTextCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedIa64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeIa64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstructionRate)->Unit(benchmark::kMillisecond);

// The corpus benchmarks are registered at run time, since they depend on which files exist, and
// before flag parsing and the run.
int main(int argc, char** argv) {
  RegisterCorpus();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

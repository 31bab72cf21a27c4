// Extracting (test mode: decode, decrypt, checksum, no disk writes) the same
// archive with and without encryption, stored and LZ-compressed. With cold
// keys the key cache is wiped before every run, so each encrypted entry pays
// its key derivation as a fresh extraction does; with warm keys (four entries,
// the cache's size) only the decryption itself is measured.
// scripts/bench-encrypted prints the encrypted/plain ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crypt/key_cache.hpp"
#include "extract/extract_job.hpp"
#include "extract/extract_options.hpp"
#include "pack/archive_writer.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/host.hpp"
#include "platform/strings.hpp"

namespace {

constexpr int kFiles = 4;
constexpr size_t kFileSize = 8 << 20;

class QuietHost : public Host {
 public:
  void AppendLine(const char*, bool) override {}
  void PumpOneMessage() override {}
  MessageBoxAnswer ShowMessageBox(const char*, const char*, MessageBoxKind) override {
    return MessageBoxAnswer::Cancel;
  }
  void FinalWait() override {}
  [[noreturn]] void EndProcess(int code) override { std::exit(code); }
  void SetEnvironment(const char*, const char*) override {}
  uint32_t TickCount() override { return 0; }
};

// Text-like data with some repetition and some noise, so that LZ has work of
// both kinds.
std::vector<uint8_t> Sample(unsigned seed) {
  std::vector<uint8_t> data;
  data.reserve(kFileSize);
  uint32_t x = seed * 2654435761u + 7;
  while (data.size() < kFileSize) {
    x = x * 1103515245u + 12345u;
    std::string line = "record " + std::to_string(x >> 12) + " value " +
                       std::to_string((x >> 3) & 0xFFFF) + " status ok\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  data.resize(kFileSize);
  return data;
}

std::string MakeArchive(bool compressed, bool encrypted) {
  std::string path = std::string("/tmp/zof_extract_crypt_bench_") + (compressed ? "lz" : "stored") +
                     (encrypted ? "_enc" : "_plain") + ".zof";
  FileArchiveOutput output(path);
  ArchiveOptions options;
  options.Password = encrypted ? "bench password" : nullptr;
  ArchiveWriter writer(output, options);
  std::unique_ptr<EntryEncoder> encoder;
  if (compressed) encoder.reset(new LzEntryEncoder(2, false));
  writer.Begin();
  for (int i = 0; i < kFiles; ++i) {
    EntryInfo info;
    info.Name = "file" + std::to_string(i) + ".txt";
    writer.AddFile(info, Sample(static_cast<unsigned>(i)), encoder.get());
  }
  writer.End();
  output.Commit();
  return path;
}

void BM_Extract(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const bool encrypted = state.range(1) != 0;
  const bool coldKeys = state.range(2) != 0;
  static QuietHost host;
  SetHost(&host);
  const std::string path = MakeArchive(compressed, encrypted);
  for (auto _ : state) {
    if (coldKeys) KeyCache::Instance().Wipe();
    ErrorReporter::Reset();
    ExtractOptions options;
    SetRunOptions(options, path.c_str());
    options.CommandLetter = 'T';
    if (encrypted) CopyBounded(options.Password, "bench password", sizeof(options.Password));
    RunExtraction(options);
    if (ErrorReporter::StoredCode != ExitCode::Success) state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles *
                          static_cast<int64_t>(kFileSize));
  std::remove(path.c_str());
}

BENCHMARK(BM_Extract)
    ->ArgNames({"lz", "encrypted", "cold"})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Many tiny entries: the cost of one entry of a few dozen bytes, where the
// fixed costs of an entry (tables, finder, hand-over to the pack threads)
// outweigh its bytes. The entries are those of the small-files row of
// scripts/bench: 40-byte lines that differ in a number, stored in the end
// because packing does not make them smaller. Time is per entry.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack/archive_output.hpp"
#include "pack/archive_writer.hpp"
#include "pack/lz_entry_encoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kEntries = 4000;

Bytes TinyEntry(int i) {
  char line[64];
  std::snprintf(line, sizeof(line), "small file %05d of the set\n", i);
  std::string text(line);
  text.resize(39, '.');
  text += '\n';
  return Bytes(text.begin(), text.end());
}

const std::vector<Bytes>& Entries() {
  static const std::vector<Bytes> entries = [] {
    std::vector<Bytes> all;
    for (int i = 0; i < kEntries; ++i) all.push_back(TinyEntry(i));
    return all;
  }();
  return entries;
}

// One encoder, entry after entry (what a pack thread does).
void BM_EncodeTinyEntries(benchmark::State& state) {
  LzEntryEncoder encoder(static_cast<int>(state.range(0)), false);
  Bytes packed;
  const PackedSink sink = [&](const uint8_t* p, size_t n) {
    packed.insert(packed.end(), p, p + n);
  };
  for (auto _ : state) {
    for (const Bytes& entry : Entries()) {
      packed.clear();
      size_t offset = 0;
      encoder.Encode(VectorReader(entry, offset), sink);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
}
BENCHMARK(BM_EncodeTinyEntries)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// The whole writer over the entries, with range(1) threads.
void BM_WriteTinyEntries(benchmark::State& state) {
  for (auto _ : state) {
    MemoryArchiveOutput output;
    ArchiveOptions options;
    options.Threads = static_cast<int>(state.range(1));
    ArchiveWriter writer(output, options);
    LzEntryEncoder encoder(static_cast<int>(state.range(0)), false);
    writer.Begin();
    int n = 0;
    for (const Bytes& entry : Entries()) {
      EntryInfo info;
      info.Name = "dir\\file" + std::to_string(n++) + ".txt";
      writer.AddFile(info, entry, &encoder);
    }
    writer.End();
    benchmark::DoNotOptimize(output.Bytes.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
}
BENCHMARK(BM_WriteTinyEntries)
    ->Args({3, 1})
    ->Args({3, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

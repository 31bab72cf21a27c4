// CRC-32 throughput: our paths next to zlib's crc32() on the same buffers.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypt/cpu_features.hpp"
#include "crypt/crc32.hpp"
#include "crypt/crc32_paths.hpp"

namespace {

// Times several CRC-32 update functions and zlib's crc32() over one shared 1 MiB buffer, fed in
// pieces of the benchmark argument's size. BM_Ours takes the update function as a template
// parameter, so one loop times each path: the dispatching Crc32Update, the sliced, the carry-less
// multiply and the bytewise one. BM_Zlib runs the same loop through zlib. Throughput counts only
// the whole pieces hashed.
const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> b(1 << 20);
    // The fixed seed gives every run and every path the same bytes.
    std::mt19937 rng(1);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  }();
  return buffer;
}

template <uint32_t (*Update)(uint32_t, const void*, size_t)>
void BM_Ours(benchmark::State& state) {
  const auto& b = Buffer();
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    uint32_t crc = 0xFFFFFFFFu;
    // Only whole pieces are hashed. With 4096-byte pieces that is 256 calls; a tail shorter than
    // size would be skipped.
    for (size_t off = 0; off + size <= b.size(); off += size)
      crc = Update(crc, b.data() + off, size);
    benchmark::DoNotOptimize(crc);
  }
  // b.size() / size * size rounds down to whole pieces, matching what the inner loop hashed:
  // 1048576 for each argument registered here.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(b.size() / size * size));
}

void BM_Zlib(benchmark::State& state) {
  const auto& b = Buffer();
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    // crc32(0, Z_NULL, 0) returns zlib's initial CRC value.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t off = 0; off + size <= b.size(); off += size)
      crc = crc32(crc, b.data() + off, static_cast<uInt>(size));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(b.size() / size * size));
}

// Uses the carry-less multiply path when GetCpuFeatures reports pclmul and the sliced path
// otherwise, so "ours-clmul" also runs on processors without it. The feature check happens on
// every call and is part of the timing.
uint32_t Clmul(uint32_t crc, const void* data, size_t size) {
  return GetCpuFeatures().pclmul ? Crc32UpdateClmul(crc, data, size)
                                 : Crc32UpdateSliced(crc, data, size);
}

}  // namespace

// Pieces of 1 MiB (one call) and of 4 KiB and 256 bytes (the sizes the data
// pipe and the header reader pass).
BENCHMARK(BM_Ours<Crc32Update>)->Name("crc32/ours")->Arg(1 << 20)->Arg(4096)->Arg(256);
BENCHMARK(BM_Ours<Crc32UpdateSliced>)->Name("crc32/ours-sliced16")->Arg(1 << 20)->Arg(4096);
BENCHMARK(BM_Ours<Clmul>)->Name("crc32/ours-clmul")->Arg(1 << 20)->Arg(4096);
BENCHMARK(BM_Ours<Crc32UpdateBytewise>)->Name("crc32/ours-bytewise")->Arg(1 << 20);
BENCHMARK(BM_Zlib)->Name("crc32/zlib")->Arg(1 << 20)->Arg(4096)->Arg(256);

BENCHMARK_MAIN();

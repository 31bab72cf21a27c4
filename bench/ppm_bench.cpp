// PPM encode and decode speed on text: the licence texts and the Linux kernel
// headers of this machine, concatenated (about 6 MB). Order 6 in 16 MiB is the
// reference setting; the model alone and the whole LZ decoder path are timed.
// Counters: bytes/s of unpacked data, the packed size relative to the input,
// and zlib level 9 on the same data for perspective.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/ppm_encoder.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/lz_decoder.hpp"
#include "unpack/ppm_decoder.hpp"
#include "unpack/ppm_model_core_impl.hpp"

namespace {

void AddFiles(const std::string& dir, std::vector<std::string>* files) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) {
      AddFiles(path, files);
    } else if (e->d_type == DT_REG) {
      files->push_back(path);
    }
  }
  closedir(d);
}

const std::vector<uint8_t>& Corpus() {
  static std::vector<uint8_t> corpus = [] {
    std::vector<std::string> files;
    AddFiles("/usr/share/common-licenses", &files);
    AddFiles("/usr/include/linux", &files);
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> all;
    for (const std::string& f : files) {
      std::ifstream in(f, std::ios::binary);
      all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }();
  return corpus;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& data, int order, int mem) {
  PpmEncoder encoder;
  PpmBlockOptions options;
  options.Order = order;
  options.MemoryMiB = mem;
  std::vector<uint8_t> out;
  encoder.EncodeBlock(&out, data.data(), data.size(), options, true);
  return out;
}

struct MemoryInput {
  const uint8_t* Pos;
  const uint8_t* End;
  uint8_t NextByte() { return Pos < End ? *Pos++ : 0; }
};

class BenchIo : public DecoderIo {
 public:
  explicit BenchIo(const std::vector<uint8_t>& in) : In(in) {}
  int ReadPacked(uint8_t* buffer, int count) override {
    size_t n = std::min(static_cast<size_t>(count), In.size() - Pos);
    memcpy(buffer, In.data() + Pos, n);
    Pos += n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const uint8_t*, size_t count) override { Written += count; }
  const std::vector<uint8_t>& In;
  size_t Pos = 0;
  size_t Written = 0;
};

void BM_PpmEncode(benchmark::State& state) {
  const std::vector<uint8_t>& data = Corpus();
  int order = static_cast<int>(state.range(0)), mem = static_cast<int>(state.range(1));
  size_t packed = 0;
  for (auto _ : state) packed = Encode(data, order, mem).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(data.size());
}

void BM_PpmDecodeModel(benchmark::State& state) {
  const std::vector<uint8_t>& data = Corpus();
  std::vector<uint8_t> packed =
      Encode(data, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    PpmDecoder<MemoryInput> decoder;
    MemoryInput in{packed.data(), packed.data() + packed.size()};
    int escape = 2;
    decoder.StartBlock(&in, &escape);
    for (size_t i = 0; i < out.size(); i++) out[i] = static_cast<uint8_t>(decoder.DecodeChar());
    benchmark::DoNotOptimize(out.data());
  }
  if (out != data) state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_PpmDecodeLz(benchmark::State& state) {
  const std::vector<uint8_t>& data = Corpus();
  std::vector<uint8_t> packed =
      Encode(data, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t written = 0;
  for (auto _ : state) {
    BenchIo io(packed);
    LzDecoder decoder(io);
    decoder.AllocateWindow();
    decoder.SetUnpackedSize(static_cast<int64_t>(data.size()));
    decoder.Decode(29, false);
    written = io.Written;
  }
  if (written != data.size()) state.SkipWithError("decoded size differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Zlib9(benchmark::State& state) {
  const std::vector<uint8_t>& data = Corpus();
  std::vector<uint8_t> out(compressBound(data.size()));
  uLongf size = 0;
  for (auto _ : state) {
    size = out.size();
    compress2(out.data(), &size, data.data(), data.size(), 9);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(data.size());
}

}  // namespace

BENCHMARK(BM_PpmEncode)
    ->Args({6, 16})
    ->Args({2, 16})
    ->Args({16, 64})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpmDecodeModel)->Args({6, 16})->Args({16, 64})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpmDecodeLz)->Args({6, 16})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

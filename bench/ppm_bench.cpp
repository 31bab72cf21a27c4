// PPM encode and decode speed on the corpus's text and on its source (first
// argument 0 or 1), at an order and model size (second and third). Order 6
// in 16 MiB is the reference setting; the model alone and the whole LZ
// decoder path are timed. Counters: bytes/s of unpacked data, the packed size
// relative to the input, and zlib level 9 on the same data for perspective.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/ppm_encoder.hpp"
#include "tests/streams/memory_byte_input.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/lz_decoder.hpp"
#include "unpack/ppm_decoder.hpp"
#include "unpack/ppm_model_core_impl.hpp"

namespace {

// Recursively collects regular files below dir into files. A folder that cannot be opened adds
// nothing, and entries that are neither folders nor regular files are skipped, links among them.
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

// The benchmark corpus (scripts/bench-ppm builds it; ZOF_CORPUS names
// another place): its text and source folders, each concatenated in name
// order. Without it, the licence texts and kernel headers of this machine.
std::vector<uint8_t> ReadAll(std::vector<std::string> files) {
  // Sorting the full paths fixes the order of concatenation, so the corpus bytes do not depend on
  // the order readdir returns.
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> all;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    // A file that cannot be opened adds no bytes, because its stream yields nothing.
    all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

const std::vector<uint8_t>& Corpus(int kind) {
  // Built once, on first use, by a static local initializer, so every benchmark shares the same
  // two buffers: index 0 holds the text and index 1 the source.
  static std::array<std::vector<uint8_t>, 2> corpora = [] {
    const char* env = std::getenv("ZOF_CORPUS");
    std::string root = env != nullptr ? env : std::string(ZOF_SOURCE_DIR) + "/build/corpus";
    std::vector<std::string> text, source;
    AddFiles(root + "/text", &text);
    AddFiles(root + "/source", &source);
    // If either folder is missing or empty, both parts fall back together, so text and source
    // always come from the same root.
    if (text.empty() || source.empty()) {
      text.clear();
      source.clear();
      AddFiles("/usr/share/common-licenses", &text);
      AddFiles("/usr/include/linux", &source);
    }
    return std::array<std::vector<uint8_t>, 2>{ReadAll(text), ReadAll(source)};
  }();
  return corpora[kind];
}

// The corpus part named by the benchmark's first argument, which also labels
// the result.
const std::vector<uint8_t>& CorpusOf(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  state.SetLabel(kind == 0 ? "text" : "source");
  return Corpus(kind);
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

// A DecoderIo that serves packed bytes from a vector and only counts the unpacked output, so the
// LZ path is timed without keeping its result.
class BenchIo : public DecoderIo {
 public:
  explicit BenchIo(const std::vector<uint8_t>& in) : In(in) {}
  int ReadPacked(uint8_t* buffer, int count) override {
    // Hands out at most what is left, and 0 once Pos reaches the end; Pos never exceeds In.size().
    size_t n = std::min(static_cast<size_t>(count), In.size() - Pos);
    memcpy(buffer, In.data() + Pos, n);
    Pos += n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const uint8_t*, size_t count) override { Written += count; }
  // Held by reference, so the vector must outlive the object; in BM_PpmDecodeLz that vector is the
  // local packed.
  const std::vector<uint8_t>& In;
  size_t Pos = 0;
  size_t Written = 0;
};

void BM_PpmEncode(benchmark::State& state) {
  const std::vector<uint8_t>& data = CorpusOf(state);
  int order = static_cast<int>(state.range(1)), mem = static_cast<int>(state.range(2));
  size_t packed = 0;
  // The whole block is encoded anew in each iteration; packed keeps the last size for the ratio
  // counter.
  for (auto _ : state) packed = Encode(data, order, mem).size();
  // Counts unpacked bytes. For example, 10 iterations over a 5,000,000-byte corpus report
  // 50,000,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // The ratio is packed size over input size. For example, 1,200,000 packed from 5,000,000 gives
  // 0.24; below 1 means the output is smaller.
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(data.size());
}

void BM_PpmDecodeModel(benchmark::State& state) {
  const std::vector<uint8_t>& data = CorpusOf(state);
  // Packed once, outside the timed loop, so only decoding is measured.
  std::vector<uint8_t> packed =
      Encode(data, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    // A fresh decoder and input in each iteration, so each pass starts at the block's beginning
    // with a new model.
    PpmDecoder<MemoryByteInput> decoder;
    MemoryByteInput in{packed.data(), packed.data() + packed.size()};
    int escape = 2;
    decoder.StartBlock(&in, &escape);
    // Decodes exactly data.size() symbols, taking the length from the original data.
    for (size_t i = 0; i < out.size(); i++) out[i] = static_cast<uint8_t>(decoder.DecodeChar());
    benchmark::DoNotOptimize(out.data());
  }
  // Checked once after the loop, against the last iteration's output.
  if (out != data) state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_PpmDecodeLz(benchmark::State& state) {
  const std::vector<uint8_t>& data = CorpusOf(state);
  std::vector<uint8_t> packed =
      Encode(data, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  size_t written = 0;
  for (auto _ : state) {
    BenchIo io(packed);
    LzDecoder decoder(io);
    decoder.AllocateWindow();
    decoder.SetUnpackedSize(static_cast<int64_t>(data.size()));
    decoder.Decode(29, false);
    written = io.Written;
  }
  // Only the number of bytes written is checked; BenchIo discards their content.
  if (written != data.size()) state.SkipWithError("decoded size differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Zlib9(benchmark::State& state) {
  const std::vector<uint8_t>& data = CorpusOf(state);
  // compressBound gives the worst-case output size, so the buffer always has room at level 9.
  std::vector<uint8_t> out(compressBound(data.size()));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 takes size as the capacity and returns the packed length in it, so it must be
    // reset before each call.
    size = out.size();
    compress2(out.data(), &size, data.data(), data.size(), 9);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(data.size());
}

}  // namespace

// Each Args triple is {corpus part, order, model MiB}.
BENCHMARK(BM_PpmEncode)
    ->Args({0, 6, 16})
    ->Args({1, 6, 16})
    ->Args({0, 2, 16})
    ->Args({1, 16, 64})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpmDecodeModel)
    ->Args({0, 6, 16})
    ->Args({1, 6, 16})
    ->Args({1, 16, 64})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpmDecodeLz)->Args({0, 6, 16})->Args({1, 6, 16})->Unit(benchmark::kMillisecond);
// Only the corpus part is passed, since zlib takes no order or model size.
BENCHMARK(BM_Zlib9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Supplies main, which parses the benchmark flags and runs every registered case.
BENCHMARK_MAIN();

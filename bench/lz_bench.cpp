// The LZ encoder and decoder over the shared corpus (build/corpus, or the
// folder in ZOF_CORPUS): encode speed at -m1, -m3 and -m5, our decode speed
// beside zlib's inflate of the same files deflated at level 9, and the packed
// sizes. Every file is one non-solid entry. Throughput is unpacked bytes per
// second of CPU time; the size summary is printed after the benchmarks.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pack/lz_encoder.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Benchmarks the LZ encoder and decoder and zlib over a corpus kept in one process-wide vector.
// main loads the corpus, then encodes every file at -m5 into Packed5, timing that by hand with
// clock(). It deflates each file at level 9 into Deflated, runs the registered benchmarks, which
// read those fields, and prints a per-file size table. File holds a path relative to the corpus
// root, the file's bytes and both packed forms.
struct File {
  std::string Name;
  Bytes Data;
  Bytes Packed5;  // our -m5
  Bytes Deflated;
};

std::vector<File>& Corpus() {
  static std::vector<File> files;
  return files;
}

void LoadCorpus() {
  const char* env = std::getenv("ZOF_CORPUS");
  std::string root = env ? env : std::string(ZOF_SOURCE_DIR) + "/build/corpus";
  // find is run through popen with LC_ALL=C sort, so the file order, and with it the summary
  // table, is the same on every run. If the cd fails, the listing is empty and so is the corpus.
  std::string listing = "cd '" + root + "' 2>/dev/null && find . -type f | LC_ALL=C sort";
  FILE* pipe = popen(listing.c_str(), "r");
  char line[1024];
  while (pipe && fgets(line, sizeof(line), pipe)) {
    std::string name(line);
    name.erase(name.find_last_not_of('\n') + 1);
    FILE* f = fopen((root + "/" + name).c_str(), "rb");
    // Files that can't be opened are skipped.
    if (!f) continue;
    File file;
    // substr(2) drops the "./" that find puts before each path.
    file.Name = name.substr(2);
    uint8_t buffer[1 << 16];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) {
      file.Data.insert(file.Data.end(), buffer, buffer + got);
    }
    fclose(f);
    Corpus().push_back(std::move(file));
  }
  if (pipe) pclose(pipe);
}

// Packs data as one entry. The reader hands out at most capacity bytes per call and returns 0 once
// offset reaches the end; the sink appends every chunk to packed.
Bytes Encode(LzEncoder& encoder, const Bytes& data) {
  Bytes packed;
  size_t offset = 0;
  EntryReader read = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    size_t n = std::min(capacity, data.size() - offset);
    memcpy(buffer, data.data() + offset, n);
    offset += n;
    return static_cast<int64_t>(n);
  };
  PackedSink sink = [&](const uint8_t* p, size_t n) { packed.insert(packed.end(), p, p + n); };
  encoder.EncodeEntry(read, sink, false);
  return packed;
}

// Packed bytes from memory; unpacked bytes counted and checksummed cheaply.
class CountingIo : public DecoderIo {
 public:
  // Call before each decode. Only a pointer is kept, so the input must outlive the decode. Sum is
  // never reset.
  void SetInput(const Bytes& input) {
    input_ = &input;
    pos_ = 0;
    Produced = 0;
  }
  int ReadPacked(uint8_t* buffer, int count) override {
    size_t n = std::min(static_cast<size_t>(count), input_->size() - pos_);
    memcpy(buffer, input_->data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const uint8_t* data, size_t count) override {
    Produced += count;
    // Summing only the first byte of each chunk keeps the output observable at almost no cost.
    if (count) Sum += data[0];
  }
  uint64_t Produced = 0;
  uint64_t Sum = 0;

 private:
  const Bytes* input_ = nullptr;
  size_t pos_ = 0;
};

// The total is recomputed by summing the file sizes on every call.
uint64_t TotalSize() {
  uint64_t total = 0;
  for (const File& f : Corpus()) total += f.Data.size();
  return total;
}

void BM_LzEncode(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  uint64_t packed = 0;
  for (auto _ : state) {
    // A new encoder per iteration includes its setup in the timing; Iterations(1) makes it one
    // full pass over the corpus.
    LzEncoder encoder(level);
    packed = 0;
    for (const File& f : Corpus()) packed += Encode(encoder, f.Data).size();
  }
  // For example, one iteration over a 50 MB corpus reports 50 MB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize()));
  state.counters["packed"] = static_cast<double>(packed);
  // packed is from the last iteration, so ratio is packed over unpacked: 20 MB of 50 MB gives 0.4.
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(TotalSize());
}
// -m5 is timed once while the decode inputs are made (see main).
BENCHMARK(BM_LzEncode)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LzDecode(benchmark::State& state) {
  CountingIo io;
  LzDecoder decoder(io);
  // One window serves every file and every iteration.
  decoder.AllocateWindow();
  for (auto _ : state) {
    for (const File& f : Corpus()) {
      io.SetInput(f.Packed5);
      // Each file is its own entry, so its unpacked size is set before decoding it.
      decoder.SetUnpackedSize(static_cast<int64_t>(f.Data.size()));
      decoder.Decode(29, false);
      // Only the byte count is checked, not the contents.
      if (io.Produced != f.Data.size()) state.SkipWithError("short output");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize()));
}
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  Bytes out;
  for (auto _ : state) {
    for (const File& f : Corpus()) {
      // out is sized to the original length, which is exactly what uncompress must produce.
      out.resize(f.Data.size());
      uLongf size = static_cast<uLongf>(out.size());
      if (uncompress(out.data(), &size, f.Deflated.data(), f.Deflated.size()) != Z_OK) {
        state.SkipWithError("inflate failed");
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalSize()));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The corpus is loaded after flag parsing and before any benchmark runs. An empty corpus ends
  // the program with status 1.
  LoadCorpus();
  if (Corpus().empty()) {
    std::fprintf(stderr, "no corpus: run /work/shared/corpus/make-corpus build/corpus\n");
    return 1;
  }
  LzEncoder encoder(5);
  // clock() measures CPU time, matching the CPU-time throughput of the registered benchmarks.
  const std::clock_t start = std::clock();
  for (File& f : Corpus()) f.Packed5 = Encode(encoder, f.Data);
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("LzEncode/5: %.1f s CPU, %.2f MB/s\n", seconds, double(TotalSize()) / seconds / 1e6);
  for (File& f : Corpus()) {
    // compressBound gives the worst-case deflated size; the vector is trimmed afterwards to what
    // compress2 reported writing.
    uLongf size = compressBound(static_cast<uLong>(f.Data.size()));
    f.Deflated.resize(size);
    compress2(f.Deflated.data(), &size, f.Data.data(), static_cast<uLong>(f.Data.size()), 9);
    f.Deflated.resize(size);
  }
  benchmark::RunSpecifiedBenchmarks();
  uint64_t total = 0, ours = 0, deflated = 0;
  std::printf("\n%-28s %12s %12s %12s %7s\n", "file", "size", "ours -m5", "zlib 9", "ratio");
  for (const File& f : Corpus()) {
    total += f.Data.size();
    ours += f.Packed5.size();
    deflated += f.Deflated.size();
    // The ratio is ours over zlib, so below 1 means ours is smaller: 400 against 500 prints 0.800.
    std::printf("%-28s %12zu %12zu %12zu %7.3f\n", f.Name.c_str(), f.Data.size(), f.Packed5.size(),
                f.Deflated.size(), double(f.Packed5.size()) / double(f.Deflated.size()));
  }
  std::printf("%-28s %12llu %12llu %12llu %7.3f\n", "total", (unsigned long long)total,
              (unsigned long long)ours, (unsigned long long)deflated,
              double(ours) / double(deflated));
  return 0;
}

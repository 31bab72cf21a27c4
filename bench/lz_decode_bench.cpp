// Decode throughput of the LZ decoder, beside zlib's inflate on the same data.
//
// Inputs: the reference LZ vectors, and text and binary samples from the
// system (C headers and licence texts; the first 8 MiB of a large executable)
// encoded by the tests' greedy encoder (per-block Huffman tables, hash-chain
// matches). The same samples are deflated at level 9 for the zlib figures.
// Throughput is unpacked bytes per second.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/streams/greedy_lz_encoder.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

// Compares LZ decoder speed with zlib's inflate, one pair of benchmarks per sample. main collects
// the samples: reference vectors with their packed streams, plus text and binary samples packed by
// GreedyEncode. It registers a decode and an inflate benchmark for each and runs them. DecodeLoop
// checks one full decode against the expected output before timing. InflateLoop deflates at level
// 9 outside the timed loop and checks the last output afterwards. ReadFile reads a whole file,
// truncated to limit bytes; a missing file gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path, size_t limit = size_t(-1)) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> data(std::istreambuf_iterator<char>(file), {});
  if (data.size() > limit) data.resize(limit);
  return data;
}

std::vector<std::string> FilesIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // This skips ".", ".." and hidden files.
      if (name[0] == '.') continue;
      // An empty suffix matches every name. Sorting makes the sample content the same on every
      // run.
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(dir + "/" + name);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> TextSample() {
  std::vector<uint8_t> text;
  std::vector<std::string> files = FilesIn("/usr/include/linux", ".h");
  std::vector<std::string> licences = FilesIn("/usr/share/common-licenses", "");
  files.insert(files.end(), licences.begin(), licences.end());
  for (const std::string& f : files) {
    std::vector<uint8_t> part = ReadFile(f);
    text.insert(text.end(), part.begin(), part.end());
    // The check comes after appending, so the text sample can run past 8 MiB by part of the last
    // file.
    if (text.size() >= (8u << 20)) break;
  }
  return text;
}

std::vector<uint8_t> BinarySample() {
  // The first of these paths longer than 1 MiB is used, read up to 8 MiB. If none qualifies, the
  // empty result makes main skip the binary sample.
  for (const char* path : {"/usr/bin/cmake", "/usr/bin/clang", "/usr/bin/gdb", "/usr/bin/perl"}) {
    std::vector<uint8_t> data = ReadFile(path, 8u << 20);
    if (data.size() > (1u << 20)) return data;
  }
  return {};
}

class CountingIo : public DecoderIo {
 public:
  int ReadPacked(uint8_t* buffer, int count) override {
    size_t n = std::min(static_cast<size_t>(count), Packed->size() - Pos);
    std::copy(Packed->begin() + Pos, Packed->begin() + Pos + n, buffer);
    Pos += n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const uint8_t* data, size_t count) override {
    // Output is compared only while Check is set and within the expected length; output past the
    // end is caught by the Written check instead.
    if (Check != nullptr && Written + count <= Check->size() &&
        !std::equal(data, data + count, Check->begin() + Written)) {
      Mismatch = true;
    }
    Written += count;
  }
  const std::vector<uint8_t>* Packed = nullptr;
  const std::vector<uint8_t>* Check = nullptr;
  size_t Pos = 0;
  size_t Written = 0;
  bool Mismatch = false;
};

void DecodeLoop(benchmark::State& state, const std::vector<uint8_t>& packed,
                const std::vector<uint8_t>& expected) {
  CountingIo io;
  io.Packed = &packed;
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  // One checked run first.
  io.Check = &expected;
  decoder.SetUnpackedSize(static_cast<int64_t>(expected.size()));
  decoder.Decode(29, false);
  // A single run checks both contents and length. On failure, no timed iterations run.
  if (io.Mismatch || io.Written != expected.size()) {
    state.SkipWithError("decoded output differs");
    return;
  }
  // Clearing Check keeps the comparison out of the timed runs.
  io.Check = nullptr;
  for (auto _ : state) {
    // Each iteration rewinds the input and the output count, then decodes the whole stream again.
    io.Pos = 0;
    io.Written = 0;
    decoder.Decode(29, false);
    benchmark::DoNotOptimize(io.Written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(expected.size()));
  // ratio is packed over unpacked size: 2 MiB packed from 8 MiB gives 0.25.
  state.counters["ratio"] = static_cast<double>(packed.size()) / expected.size();
}

void InflateLoop(benchmark::State& state, const std::vector<uint8_t>& data) {
  // compressBound gives the worst case; packed is trimmed to the size compress2 reported.
  uLongf bound = compressBound(data.size());
  std::vector<uint8_t> packed(bound);
  compress2(packed.data(), &bound, data.data(), data.size(), 9);
  packed.resize(bound);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    uLongf outSize = out.size();
    uncompress(out.data(), &outSize, packed.data(), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  // Only the output of the last iteration is compared with the input.
  if (out != data) state.SkipWithError("inflate differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / data.size();
}

struct Sample {
  std::string Name;
  std::vector<uint8_t> Data;
  std::vector<uint8_t> Packed;
};

std::vector<Sample>& Samples() {
  static std::vector<Sample> samples;
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  std::string vectors = std::string(ZOF_SOURCE_DIR) + "/tests/vectors/";
  for (const char* name : {"lz-symbols", "lz-delta-tables"}) {
    // The .out file is the expected output and .stream the packed input. A vector without its .out
    // file is skipped.
    Sample s{name, ReadFile(vectors + name + ".out"), ReadFile(vectors + name + ".stream")};
    if (!s.Data.empty()) Samples().push_back(std::move(s));
  }
  for (auto& sample : {std::pair<const char*, std::vector<uint8_t>>{"text", TextSample()},
                       {"binary", BinarySample()}}) {
    if (sample.second.empty()) continue;
    // The text and binary samples are encoded here, at startup, outside any timing.
    Samples().push_back({sample.first, sample.second, lztest::GreedyEncode(sample.second)});
  }
  for (const Sample& s : Samples()) {
    // The lambdas hold references to elements of Samples(), so the vector must not grow after this
    // loop, which would move its elements.
    benchmark::RegisterBenchmark(("LzDecode/" + s.Name).c_str(), [&s](benchmark::State& st) {
      DecodeLoop(st, s.Packed, s.Data);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ZlibInflate/" + s.Name).c_str(), [&s](benchmark::State& st) {
      InflateLoop(st, s.Data);
    })->Unit(benchmark::kMillisecond);
  }
  // Benchmarks are registered before flags are parsed and the run starts.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

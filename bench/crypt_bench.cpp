// Key derivation time, AES-128-CBC and SHA-1 throughput. Each benchmark runs
// with the instruction paths the processor has (path:hw) and with the portable
// code only (path:portable).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypt/aes_decryptor.hpp"
#include "crypt/aes_encryptor.hpp"
#include "crypt/cpu_features.hpp"
#include "crypt/setup_key.hpp"
#include "crypt/sha1.hpp"

namespace {

// Times key derivation, AES-128-CBC decryption and encryption, and SHA-1. Each benchmark's first
// argument chooses between the paths the processor has (0) and portable code (1). PathScope is
// built at the top of every benchmark body. With a nonzero argument it limits the features to a
// default-constructed CpuFeatures value. Its destructor always calls RestoreCpuFeatures, so the
// limit ends with that benchmark. Inputs come from a fixed seed, so the hw and portable rows
// process identical bytes.
struct PathScope {
  explicit PathScope(int64_t portable) {
    if (portable) LimitCpuFeatures(CpuFeatures());
  }
  ~PathScope() { RestoreCpuFeatures(); }
};

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(3);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Every key derivation uses this same eight-byte salt.
const uint8_t kSalt[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// range(0): portable; range(1): password length; range(2): newKeyHash.
void BM_KeyDerivation(benchmark::State& state) {
  PathScope scope(state.range(0));
  // The password is range(1) copies of 'k'; the registered lengths are 8, 40 and 127.
  const std::string password(static_cast<size_t>(state.range(1)), 'k');
  uint8_t key[16], iv[16];
  for (auto _ : state) {
    // A nonzero range(2) sets newKeyHash. The registrations pair lengths 8 and 127 with it set and
    // length 40 with it clear.
    ComputeKey(password.c_str(), kSalt, state.range(2) != 0, key, iv);
    benchmark::DoNotOptimize(key);
  }
}

void BM_AesCbcDecrypt(benchmark::State& state) {
  PathScope scope(state.range(0));
  std::vector<uint8_t> buffer = RandomBytes(static_cast<size_t>(state.range(1)));
  // Only the first byte of the key and the IV is given; the remaining bytes are zero-initialized.
  const uint8_t key[16] = {9}, iv[16] = {7};
  AesDecryptor decryptor;
  decryptor.SetKey(key, iv);
  for (auto _ : state) {
    // The same buffer is transformed in place each iteration, so each pass works on the previous
    // pass's output. ClobberMemory keeps the writes from being optimized away.
    decryptor.DecryptInPlace(buffer.data(), static_cast<int32_t>(buffer.size()));
    benchmark::ClobberMemory();
  }
  // Bytes per iteration equal the buffer length, for example 16384 for the larger rows.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

void BM_AesCbcEncrypt(benchmark::State& state) {
  PathScope scope(state.range(0));
  std::vector<uint8_t> buffer = RandomBytes(static_cast<size_t>(state.range(1)));
  const uint8_t key[16] = {9}, iv[16] = {7};
  AesEncryptor encryptor;
  encryptor.SetKey(key, iv);
  for (auto _ : state) {
    encryptor.EncryptInPlace(buffer.data(), static_cast<int32_t>(buffer.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

void BM_Sha1(benchmark::State& state) {
  PathScope scope(state.range(0));
  const std::vector<uint8_t> buffer = RandomBytes(static_cast<size_t>(state.range(1)));
  uint32_t digest[5];
  for (auto _ : state) {
    // A fresh context each iteration makes every pass a complete Init, Update, Final hash of the
    // whole buffer.
    Sha1Context context;
    Sha1::Init(context);
    Sha1::Update(context, buffer.data(), buffer.size());
    Sha1::Final(context, digest, true);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

}  // namespace

// The argument order is portable, password length, newhash. Every length appears with both path
// settings.
BENCHMARK(BM_KeyDerivation)
    ->Name("kdf")
    ->ArgNames({"portable", "pwlen", "newhash"})
    ->Args({0, 8, 1})
    ->Args({1, 8, 1})
    ->Args({0, 40, 0})
    ->Args({1, 40, 0})
    ->Args({0, 127, 1})
    ->Args({1, 127, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCbcDecrypt)
    ->Name("aes128cbc/decrypt")
    ->ArgNames({"portable", "bytes"})
    ->Args({0, 16384})
    ->Args({1, 16384})
    ->Args({0, 1024});
BENCHMARK(BM_AesCbcEncrypt)
    ->Name("aes128cbc/encrypt")
    ->ArgNames({"portable", "bytes"})
    ->Args({0, 16384})
    ->Args({1, 16384});
BENCHMARK(BM_Sha1)
    ->Name("sha1")
    ->ArgNames({"portable", "bytes"})
    ->Args({0, 16384})
    ->Args({1, 16384});

BENCHMARK_MAIN();

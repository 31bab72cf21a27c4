/*
 * Tests the AES-128 CBC decryptor and encryptor with known answers in both directions, partial and
 * rejected input lengths, a chain that carries across split calls, and byte-for-byte agreement
 * between the instruction-set and portable block functions. Cases that depend on CPU features run
 * twice through PathGuard: once as detected and once limited to portable code, so both dispatch
 * routes are exercised. Random inputs come from a fixed-seed mt19937, so every run sees the same
 * bytes and failures reproduce.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypt/aes_decryptor.hpp"
#include "crypt/aes_encryptor.hpp"
#include "crypt/aes_paths.hpp"
#include "crypt/cpu_features.hpp"
#include "test_values.hpp"

namespace {

// Each byte is the low byte of one 32-bit draw, so the seed alone fixes the contents.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Runs the body once with the detected instruction paths and once with the
// portable code only.
struct PathGuard {
  // The destructor restores the detected features even when an ASSERT leaves the body early, so
  // later tests never inherit the portable-only limit.
  explicit PathGuard(bool portable) {
    if (portable) LimitCpuFeatures(CpuFeatures());
  }
  ~PathGuard() { RestoreCpuFeatures(); }
};

// Every field except name is hex for FromHex; plain and cipher have equal length, a multiple of 16
// bytes.
struct Vector {
  const char* name;
  const char* key;
  const char* iv;
  const char* plain;
  const char* cipher;
};

const Vector kVectors[] = {
    // FIPS-197 appendix C.1: one block, zero initial vector.
    {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    // Four chained blocks (CBC-AES128 example of NIST SP 800-38A).
    {"CBC four blocks", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
};

// For each vector and each path, two fresh decryptors must return the full size and the plaintext.
// The encryptor then works in place on a copy of the plaintext and must return the size and leave
// the ciphertext.
TEST(Aes, KnownAnswersInBothDirections) {
  for (const Vector& v : kVectors)
    for (bool portable : {false, true}) {
      PathGuard guard(portable);
      SCOPED_TRACE(std::string(v.name) + (portable ? " portable" : ""));
      const auto key = FromHex(v.key), iv = FromHex(v.iv);
      const auto plain = FromHex(v.plain), cipher = FromHex(v.cipher);
      // The byte counts passed to and returned by the cipher calls are int32_t.
      const int32_t size = static_cast<int32_t>(plain.size());
      // Two decryptors: building the tables again must change nothing.
      for (int copy = 0; copy < 2; copy++) {
        AesDecryptor decryptor;
        decryptor.SetKey(key.data(), iv.data());
        std::vector<uint8_t> out(cipher.size());
        EXPECT_EQ(decryptor.DecryptBlocks(cipher.data(), size, out.data()), size);
        EXPECT_EQ(out, plain);
      }
      AesEncryptor encryptor;
      encryptor.SetKey(key.data(), iv.data());
      std::vector<uint8_t> out = plain;
      EXPECT_EQ(encryptor.EncryptInPlace(out.data(), size), size);
      EXPECT_EQ(out, cipher);
    }
}

// The input is one block plus 4 stray bytes. Asking for 20 decrypts only the whole block and
// returns 16, and out[16..19] keep their 0xEE fill.
TEST(Aes, PartialAndAbsentInput) {
  const auto key = FromHex(kVectors[0].key), iv = FromHex(kVectors[0].iv);
  const auto cipher = FromHex(kVectors[0].cipher);
  std::vector<uint8_t> input = cipher;
  input.insert(input.end(), {1, 2, 3, 4});
  AesDecryptor decryptor;
  decryptor.SetKey(key.data(), iv.data());
  std::vector<uint8_t> out(20, 0xEE);
  EXPECT_EQ(decryptor.DecryptBlocks(input.data(), 20, out.data()), 16);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), FromHex(kVectors[0].plain));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), std::vector<uint8_t>(4, 0xEE));

  // Null input, zero, negative and sub-block lengths each return 0, and the final check shows the
  // fill bytes past the first block stay untouched.
  EXPECT_EQ(decryptor.DecryptBlocks(nullptr, 32, out.data()), 0);
  EXPECT_EQ(decryptor.DecryptBlocks(input.data(), 0, out.data()), 0);
  EXPECT_EQ(decryptor.DecryptBlocks(input.data(), -16, out.data()), 0);
  EXPECT_EQ(decryptor.DecryptBlocks(input.data(), 15, out.data()), 0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), std::vector<uint8_t>(4, 0xEE));
}

// The chain carries across calls: any split into whole blocks, in place or
// not, gives the plaintext of one call; the packer's encryptor round-trips.
TEST(Aes, SplitCallsKeepTheChain) {
  // Seed 197 gives a reproducible key, IV and 40 blocks, which is 640 bytes.
  std::mt19937 rng(197);
  const auto key = RandomBytes(rng, 16), iv = RandomBytes(rng, 16);
  const auto plain = RandomBytes(rng, 16 * 40);
  const int32_t size = static_cast<int32_t>(plain.size());
  AesEncryptor encryptor;
  encryptor.SetKey(key.data(), iv.data());
  std::vector<uint8_t> cipher(plain.size());
  // Encryption is itself split after 9 blocks, so the encryptor's chain across calls is checked
  // too.
  encryptor.EncryptBlocks(plain.data(), 16 * 9, cipher.data());
  encryptor.EncryptBlocks(plain.data() + 16 * 9, size - 16 * 9, cipher.data() + 16 * 9);

  for (const std::vector<int32_t>& pieces :
       {std::vector<int32_t>{size}, {32, 32, size - 64}, {16, 128, 48, 16 * 9, size - 336}}) {
    AesDecryptor decryptor;
    decryptor.SetKey(key.data(), iv.data());
    std::vector<uint8_t> buffer = cipher;
    int32_t done = 0;
    // Each return value both advances the position of the next piece and adds to the total that is
    // compared with size.
    for (int32_t piece : pieces) done += decryptor.DecryptInPlace(buffer.data() + done, piece);
    EXPECT_EQ(done, size);
    EXPECT_EQ(buffer, plain) << "first piece " << pieces[0];
  }
}

// The test is skipped without AES instructions. Otherwise 40 trials of 0 to 36 blocks call the Ni
// and portable CBC functions directly, bypassing dispatch.
TEST(Aes, InstructionPathsMatchPortable) {
  if (!GetCpuFeatures().aes) GTEST_SKIP() << "no AES instructions";
  std::mt19937 rng(42);
  for (int trial = 0; trial < 40; trial++) {
    const size_t blocks = rng() % 37;
    const auto key = RandomBytes(rng, 16), iv = RandomBytes(rng, 16);
    const auto data = RandomBytes(rng, 16 * blocks);
    uint8_t roundKeys[11][16];
    // The 16-byte key expands into 11 round keys of 16 bytes. Encryption must use them before the
    // in-place conversion further down changes them for decryption.
    AesExpandKey(key.data(), roundKeys);

    // Each path gets its own chain copy started at the IV. Comparing the chains afterwards checks
    // that both leave the same carry-over block for a following call.
    uint8_t chainA[16], chainB[16];
    std::vector<uint8_t> a(data.size()), b(data.size());
    memcpy(chainA, iv.data(), 16);
    memcpy(chainB, iv.data(), 16);
    AesCbcEncryptPortable(roundKeys, chainA, data.data(), a.data(), blocks);
    AesCbcEncryptNi(roundKeys, chainB, data.data(), b.data(), blocks);
    ASSERT_EQ(a, b) << "encrypt, trial " << trial;
    ASSERT_EQ(memcmp(chainA, chainB, 16), 0);

    AesConvertKeysForDecryption(roundKeys);
    memcpy(chainA, iv.data(), 16);
    memcpy(chainB, iv.data(), 16);
    AesCbcDecryptPortable(roundKeys, chainA, data.data(), a.data(), blocks);
    b = data;
    // The Ni decrypt runs with input and output in the same buffer, while the portable one writes
    // to a separate buffer, so aliased operation is compared as well.
    AesCbcDecryptNi(roundKeys, chainB, b.data(), b.data(), blocks);  // in place
    ASSERT_EQ(a, b) << "decrypt, trial " << trial;
    ASSERT_EQ(memcmp(chainA, chainB, 16), 0);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypt/aes_decryptor.hpp"
#include "crypt/cpu_features.hpp"
#include "crypt/key_cache.hpp"
#include "crypt/key_rounds.hpp"
#include "crypt/setup_key.hpp"
#include "test_values.hpp"

namespace {

// Runs the body once with the detected instruction paths and once with the
// portable code only.
struct PathGuard {
  explicit PathGuard(bool portable) {
    if (portable) LimitCpuFeatures(CpuFeatures());
  }
  ~PathGuard() { RestoreCpuFeatures(); }
};

const uint8_t kSalt[8] = {0x5a, 0x17, 0xc0, 0xde, 0x9e, 0x3b, 0x21, 0xf4};

class SetupKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { KeyCache::Instance().Wipe(); }
  void TearDown() override { KeyCache::Instance().Wipe(); }
};

// The reference vectors. The file holds the passwords in UTF-8, which is the
// ANSI code page of the POSIX platform layer, so they are passed as they are;
// the derivation hashes the UTF-16 form, the same as from code page 1252 on
// Windows. Failures name the row, never the password.
TEST_F(SetupKeyTest, ReproducesTheReferenceVectors) {
  std::ifstream file(ZOF_SOURCE_DIR "/tests/vectors/kdf.tsv");
  ASSERT_TRUE(file) << "kdf.tsv not found";
  std::string line;
  std::getline(file, line);  // header
  int row = 0;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    row++;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    ASSERT_EQ(f.size(), 5u) << "row " << row;
    std::vector<uint8_t> salt = f[1] == "-" ? std::vector<uint8_t>() : FromHex(f[1]);
    for (bool portable : {false, true}) {
      PathGuard guard(portable);
      KeyCache::Instance().Wipe();
      AesDecryptor decryptor;
      SetupKey(decryptor, f[0].c_str(), salt.empty() ? nullptr : salt.data(), f[2] == "1", false);
      EXPECT_EQ(Hex(decryptor.DerivedKey(), 16), f[3])
          << "key, row " << row << " portable " << portable;
      EXPECT_EQ(Hex(decryptor.DerivedIv(), 16), f[4])
          << "iv, row " << row << " portable " << portable;
    }
  }
  EXPECT_EQ(row, 9);
}

TEST_F(SetupKeyTest, EmptyPasswordOrSkipChangesNothing) {
  const uint8_t key[16] = {1, 2, 3}, iv[16] = {4, 5, 6}, zero[32] = {};
  AesDecryptor decryptor, reference;
  decryptor.SetKey(key, iv);
  reference.SetKey(key, iv);
  memcpy(decryptor.DerivedKey(), key, 16);
  uint8_t out[32], expected[32];
  decryptor.DecryptBlocks(zero, 16, out);

  SetupKey(decryptor, "", kSalt, true, false);
  SetupKey(decryptor, nullptr, kSalt, true, false);
  SetupKey(decryptor, "secret", kSalt, true, true);
  EXPECT_EQ(KeyCache::Instance().NextIndex(), 0);
  EXPECT_EQ(KeyCache::Instance().Find("secret", kSalt, true), nullptr);
  EXPECT_EQ(memcmp(decryptor.DerivedKey(), key, 16), 0);
  // Round keys and chain are as before: decryption goes on where it was.
  decryptor.DecryptBlocks(zero + 16, 16, out + 16);
  reference.DecryptBlocks(zero, 32, expected);
  EXPECT_EQ(memcmp(out, expected, 32), 0);
}

TEST_F(SetupKeyTest, CacheEntriesAndEviction) {
  KeyCache& cache = KeyCache::Instance();
  AesDecryptor a, b;
  SetupKey(a, "zOf#9", kSalt, true, false);
  SetupKey(b, "zOf#9", kSalt, true, false);
  EXPECT_EQ(cache.NextIndex(), 1) << "the second call must come from the cache";
  EXPECT_EQ(Hex(a.DerivedKey(), 16), Hex(b.DerivedKey(), 16));
  EXPECT_EQ(Hex(a.DerivedIv(), 16), Hex(b.DerivedIv(), 16));

  // Without salt and with the other newKeyHash: separate entries. A 5-character
  // password never leaves a whole block in place, so both hash settings agree.
  AesDecryptor c, d;
  SetupKey(c, "zOf#9", nullptr, true, false);
  SetupKey(d, "zOf#9", kSalt, false, false);
  EXPECT_EQ(cache.NextIndex(), 3);
  EXPECT_NE(Hex(a.DerivedKey(), 16), Hex(c.DerivedKey(), 16));
  EXPECT_EQ(Hex(a.DerivedKey(), 16), Hex(d.DerivedKey(), 16));
  EXPECT_EQ(Hex(a.DerivedIv(), 16), Hex(d.DerivedIv(), 16));

  // A long password with salt: the overwritten input gives another key.
  const char* longPassword = "Sphinx of black quartz: judge my vow 40!";
  uint8_t oldKey[16], oldIv[16], newKey[16], newIv[16];
  ASSERT_TRUE(DeriveKey(longPassword, kSalt, false, oldKey, oldIv));
  EXPECT_EQ(cache.NextIndex(), 0);
  ASSERT_TRUE(DeriveKey(longPassword, kSalt, true, newKey, newIv));  // fifth: replaces entry 0
  EXPECT_NE(Hex(oldKey, 16), Hex(newKey, 16));
  EXPECT_EQ(oldIv[0], newIv[0]);  // round 0 comes before any overwrite

  EXPECT_EQ(cache.Find("zOf#9", kSalt, true), nullptr) << "the first entry is evicted";
  EXPECT_NE(cache.Find("zOf#9", nullptr, true), nullptr);
  EXPECT_NE(cache.Find(longPassword, kSalt, false), nullptr);
  EXPECT_EQ(cache.Find("zOf#9", kSalt, true), nullptr);
}

// Only the first 127 bytes of a password count, and all 127 of them do.
TEST_F(SetupKeyTest, PasswordLengthLimit) {
  const std::string p126(126, 'q');
  const std::string p127 = p126 + "r";
  const std::string p140 = p127 + std::string(13, 's');
  uint8_t k126[16], k127[16], k140[16], iv[16];
  ComputeKey(p126.c_str(), kSalt, true, k126, iv);
  ComputeKey(p127.c_str(), kSalt, true, k127, iv);
  ComputeKey(p140.c_str(), kSalt, true, k140, iv);
  EXPECT_NE(Hex(k126, 16), Hex(k127, 16));
  EXPECT_EQ(Hex(k127, 16), Hex(k140, 16));
  // The cache compares the bounded password too.
  uint8_t cached[16];
  DeriveKey(p140.c_str(), kSalt, true, cached, iv);
  DeriveKey(p127.c_str(), kSalt, true, cached, iv);
  EXPECT_EQ(KeyCache::Instance().NextIndex(), 1);
  EXPECT_EQ(Hex(cached, 16), Hex(k127, 16));
}

// The streamed rounds give the digests of the round-by-round definition
// wherever they are used: any length with keepInput, and below 65 bytes
// without it (round lengths around the 64-byte block size included).
TEST_F(SetupKeyTest, StreamedRoundsMatchTheDefinition) {
  struct Case {
    size_t length;
    bool keepInput;
  };
  const Case cases[] = {{0, true},   {2, false},  {18, false}, {61, false},
                        {62, true},  {64, false}, {64, true},  {65, true},
                        {125, true}, {128, true}, {200, true}, {kKeyRoundsMaxInput, true}};
  for (bool portable : {false, true}) {
    PathGuard guard(portable);
    for (const Case& c : cases) {
      uint8_t input[kKeyRoundsMaxInput], copy[kKeyRoundsMaxInput];
      for (size_t i = 0; i < sizeof(input); i++) input[i] = static_cast<uint8_t>(i * 31 + c.length);
      memcpy(copy, input, sizeof(input));
      uint8_t key1[16], iv1[16], key2[16], iv2[16];
      HashKeyRoundsStepwise(input, c.length, c.keepInput, key1, iv1);
      HashKeyRoundsStreamed(copy, c.length, key2, iv2);
      EXPECT_EQ(Hex(key1, 16), Hex(key2, 16)) << "length " << c.length << " portable " << portable;
      EXPECT_EQ(Hex(iv1, 16), Hex(iv2, 16)) << "length " << c.length << " portable " << portable;
    }
  }
}

}  // namespace

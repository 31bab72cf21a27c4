/*
 * Tests the SHA-1 context API and its block functions. It checks standard digests under many
 * splits with keepInput on and off, the exact bytes an in-place update leaves behind, which bytes
 * may change at all, and agreement between the SHA instruction path and the portable one. With
 * keepInput false, Update may overwrite whole blocks taken from the caller, so the tests hash
 * copies and inspect buffers afterwards. Each hash runs Init, then Update, then Final, and Final
 * clears the context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypt/cpu_features.hpp"
#include "crypt/sha1.hpp"
#include "crypt/sha1_paths.hpp"
#include "test_values.hpp"

namespace {

// Digest of data fed in pieces of the given sizes (cycled); a copy of the
// data is hashed so that keepInput = false may overwrite it.
std::string Digest(std::vector<uint8_t> data, bool keepInput, const std::vector<size_t>& pieces) {
  // The five digest words are turned into 20 bytes by Sha1DigestBytes before being hex-encoded for
  // comparison.
  Sha1Context context;
  Sha1::Init(context);
  size_t done = 0;
  // k cycles through the piece sizes and the min trims the last piece. An empty message skips the
  // loop, so Final alone produces its digest.
  for (size_t k = 0; done < data.size(); k++) {
    size_t piece = std::min(pieces[k % pieces.size()], data.size() - done);
    Sha1::Update(context, data.data() + done, piece, keepInput);
    done += piece;
  }
  uint32_t digest[5];
  Sha1::Final(context, digest, keepInput);
  uint8_t bytes[20];
  Sha1DigestBytes(digest, bytes);
  return Hex(bytes, 20);
}

// Runs the body once with the detected instruction paths and once with the
// portable code only.
struct PathGuard {
  explicit PathGuard(bool portable) {
    if (portable) LimitCpuFeatures(CpuFeatures());
  }
  ~PathGuard() { RestoreCpuFeatures(); }
};

// Each of the four messages is hashed with both keepInput values under seven split patterns. The
// first pattern, 1 << 30, feeds the whole message in one Update.
TEST(Sha1, StandardMessagesWithEitherKeepInputAndAnySplit) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  const std::vector<std::vector<size_t>> splits = {
      {1u << 30}, {1}, {63}, {64}, {65}, {3, 61, 64, 200, 7}, {55, 9, 128}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.message.begin(), c.message.end());
    for (bool keepInput : {true, false}) {
      for (const auto& split : splits) {
        // Only the multi-element splits run portable, so the single-size splits cover the detected
        // path.
        PathGuard guard(split.size() > 1);                    // portable for some of the splits
        // For the million-byte message this skips {1}, {63}, {3, ...} and {55, ...}, keeping {1 <<
        // 30}, {64} and {65}.
        if (data.size() > 100000 && split[0] < 64) continue;  // byte-sized pieces of 1 MB: slow
        EXPECT_EQ(Digest(data, keepInput, split), c.digest)
            << "message size " << data.size() << " keepInput " << keepInput << " first piece "
            << split[0];
      }
    }
  }
}

TEST(Sha1, InPlaceUpdateMatchesTheReferenceBuffer) {
  std::ifstream file(ZOF_SOURCE_DIR "/tests/vectors/sha1-overwrite.txt");
  ASSERT_TRUE(file) << "sha1-overwrite.txt not found";
  std::map<std::string, std::vector<uint8_t>> v;
  std::string key, value;
  while (file >> key >> value) v[key.substr(0, key.size() - 1)] = FromHex(value);
  ASSERT_EQ(v["input"].size(), 200u);
  ASSERT_EQ(v["after"].size(), 200u);

  // Runs 0 and 1 use the detected path and runs 2 and 3 the portable one; odd runs keep the input.
  for (int run = 0; run < 4; run++) {
    const bool keepInput = run % 2 == 1;
    PathGuard guard(run >= 2);
    std::vector<uint8_t> buffer = v["input"];
    Sha1Context context;
    Sha1::Init(context);
    Sha1::Update(context, buffer.data(), buffer.size(), keepInput);
    uint32_t digest[5];
    Sha1::Final(context, digest, keepInput);
    uint8_t bytes[20];
    Sha1DigestBytes(digest, bytes);
    EXPECT_EQ(Hex(bytes, 20), Hex(v["digest"].data(), 20)) << "keepInput " << keepInput;
    // Without keepInput the buffer must match the stored "after" bytes exactly. With keepInput it
    // must still equal the input.
    EXPECT_EQ(Hex(buffer.data(), 200), Hex((keepInput ? v["input"] : v["after"]).data(), 200))
        << "keepInput " << keepInput;
    // Final wipes the whole context.
    const Sha1Context zero{};
    EXPECT_EQ(memcmp(&context, &zero, sizeof(context)), 0);
  }
}

// Blocks that go through the context's buffer stay as they were, even without
// keepInput: only whole blocks taken straight from the caller's data change.
TEST(Sha1, OnlyDirectBlocksOfTheCallerChange) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> original = data;
  Sha1Context context;
  Sha1::Init(context);
  Sha1::Update(context, data.data(), 10, false);        // buffered
  Sha1::Update(context, data.data() + 10, 190, false);  // 54 buffered, then 128 direct, 8 kept
  // Bytes 0 to 63 reached the hash through the context's buffer and must be unchanged. Bytes 64 to
  // 191 were taken straight from the caller and must differ. Bytes 192 to 199 were buffered, and
  // 200 to 299 were never passed.
  for (size_t i = 0; i < 64; i++) ASSERT_EQ(data[i], original[i]) << i;
  EXPECT_NE(memcmp(data.data() + 64, original.data() + 64, 128), 0);
  for (size_t i = 192; i < 300; i++) ASSERT_EQ(data[i], original[i]) << i;
}

// The test is skipped without SHA instructions. Otherwise 50 trials of 1 to 9 blocks from a random
// starting state call both block functions directly, with writeBack on in every other trial.
// Comparing a with b checks the bytes each leaves in the data as well as the state.
TEST(Sha1, InstructionPathMatchesPortable) {
  if (!GetCpuFeatures().sha) GTEST_SKIP() << "no SHA instructions";
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50; trial++) {
    const size_t blocks = 1 + rng() % 9;
    std::vector<uint8_t> a(64 * blocks);
    for (auto& b : a) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> b = a;
    uint32_t stateA[5], stateB[5];
    for (int i = 0; i < 5; i++) stateA[i] = stateB[i] = static_cast<uint32_t>(rng());
    const bool writeBack = trial % 2 == 0;
    Sha1BlocksPortable(stateA, a.data(), blocks, writeBack);
    Sha1BlocksShaNi(stateB, b.data(), blocks, writeBack);
    ASSERT_EQ(memcmp(stateA, stateB, sizeof(stateA)), 0) << "trial " << trial;
    ASSERT_EQ(a, b) << "trial " << trial;
  }
}

}  // namespace

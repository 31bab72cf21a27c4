// The rounds are the cost of a derivation (a few megabytes of SHA-1 input per
// key, and an archive has one salt per entry). The streamed form writes the
// rounds one after the other into a staging buffer and compresses it in long
// runs of blocks, instead of two short Update calls per round.
#include "crypt/key_rounds.hpp"

#include <cstring>

#include "crypt/secure_wipe.hpp"
#include "crypt/sha1.hpp"
#include "crypt/sha1_paths.hpp"

namespace {

constexpr uint32_t kRounds = 0x40000;
constexpr uint32_t kIvStep = kRounds / 16;
// A batch of rounds fills about this many bytes (at least one period, below).
constexpr size_t kBatchBytes = 8192;
constexpr size_t kMaxRound = kKeyRoundsMaxInput + 3;
constexpr size_t kStagingSize = 64 * kMaxRound > kBatchBytes ? 64 * kMaxRound : kBatchBytes;

void KeyFromDigest(const uint32_t digest[5], uint8_t key[16]) {
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < 4; j++) key[4 * k + j] = static_cast<uint8_t>(digest[k] >> (8 * j));
}

// The digest of a message of totalBytes whose whole blocks have given state
// and whose last partial bytes are tail.
void DigestAt(const uint32_t state[5], uint64_t totalBytes, const uint8_t* tail, size_t tailSize,
              uint32_t digest[5]) {
  Sha1Context context;
  Sha1::Init(context);
  memcpy(context.state, state, sizeof(context.state));
  const uint64_t bits = totalBytes * 8;
  context.count[0] = static_cast<uint32_t>(bits);
  context.count[1] = static_cast<uint32_t>(bits >> 32);
  memcpy(context.buffer, tail, tailSize);
  Sha1::Final(context, digest, true);
}

}  // namespace

void HashKeyRoundsStepwise(uint8_t* input, size_t length, bool keepInput, uint8_t key[16],
                           uint8_t iv[16]) {
  Sha1Context context;
  Sha1::Init(context);
  uint32_t digest[5];
  for (uint32_t i = 0; i < kRounds; i++) {
    Sha1::Update(context, input, length, keepInput);
    uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                          static_cast<uint8_t>(i >> 16)};
    Sha1::Update(context, counter, 3, keepInput);
    if (i % kIvStep == 0) {
      // A copy, so that the main hash goes on from the uncopied context.
      Sha1Context copy = context;
      Sha1::Final(copy, digest, keepInput);
      iv[i / kIvStep] = static_cast<uint8_t>(digest[4]);
    }
  }
  Sha1::Final(context, digest, keepInput);
  KeyFromDigest(digest, key);
  SecureWipe(digest, sizeof(digest));
}

void HashKeyRoundsStreamed(const uint8_t* input, size_t length, uint8_t key[16], uint8_t iv[16]) {
  if (length > kKeyRoundsMaxInput) length = kKeyRoundsMaxInput;
  // The rounds laid end to end: after 64 / gcd(P, 64) rounds of P bytes the
  // message is block-aligned again. A batch is a power of two of such
  // periods, so batches start on block boundaries and on every round that
  // gives an initial-vector byte. The password bytes stay in place from batch
  // to batch; only the round numbers are rewritten.
  const size_t roundSize = length + 3;
  size_t lowBit = roundSize & (~roundSize + 1);  // gcd(roundSize, 64) when at most 64
  if (lowBit > 64) lowBit = 64;
  size_t batch = 64 / lowBit;
  while (batch * 2 * roundSize <= kBatchBytes && batch * 2 <= kIvStep) batch *= 2;
  const size_t batchBlocks = batch * roundSize / 64;

  uint8_t staging[kStagingSize];
  for (size_t k = 0; k < batch; k++) memcpy(staging + k * roundSize, input, length);
  uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  uint32_t digest[5];
  for (uint32_t first = 0; first < kRounds; first += static_cast<uint32_t>(batch)) {
    for (size_t k = 0; k < batch; k++) {
      const uint32_t i = first + static_cast<uint32_t>(k);
      uint8_t* counter = staging + k * roundSize + length;
      counter[0] = static_cast<uint8_t>(i);
      counter[1] = static_cast<uint8_t>(i >> 8);
      counter[2] = static_cast<uint8_t>(i >> 16);
    }
    size_t done = 0;
    if (first % kIvStep == 0) {
      // The digest after the batch's first round.
      done = roundSize / 64;
      Sha1Blocks(state, staging, done, false);
      DigestAt(state, uint64_t{first} * roundSize + roundSize, staging + 64 * done, roundSize % 64,
               digest);
      iv[first / kIvStep] = static_cast<uint8_t>(digest[4]);
    }
    Sha1Blocks(state, staging + 64 * done, batchBlocks - done, false);
  }
  DigestAt(state, uint64_t{kRounds} * roundSize, staging, 0, digest);
  KeyFromDigest(digest, key);
  SecureWipe(digest, sizeof(digest));
  SecureWipe(state, sizeof(state));
  SecureWipe(staging, sizeof(staging));
}

void HashKeyRounds(uint8_t* input, size_t length, bool keepInput, uint8_t key[16], uint8_t iv[16]) {
  if (keepInput || length < 65)
    HashKeyRoundsStreamed(input, length, key, iv);
  else
    HashKeyRoundsStepwise(input, length, keepInput, key, iv);
}

// SHA-1 (FIPS 180-1). The portable compression function keeps the message
// schedule in a ring of sixteen words, as the in-place form of the block needs,
// and is fully unrolled; processors with SHA instructions take
// x86/sha1_shani.cpp instead.
#include "crypt/sha1.hpp"

#include <cstring>

#include "crypt/cpu_features.hpp"
#include "crypt/secure_wipe.hpp"
#include "crypt/sha1_paths.hpp"

namespace {

// Only called with n of 1, 5 or 30; those counts keep both shifts inside 1..31.
inline uint32_t Rotl(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// SHA-1 reads message words most significant byte first, whatever the host byte order.
inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Compresses one 64-byte block into state. With writeBack, the block is replaced by the
// sixteen-word ring as it stands after round 79, in native byte order, because memcpy copies the
// words as stored.
void CompressPortable(uint32_t state[5], uint8_t* block, bool writeBack) {
  uint32_t w[16];
  for (int i = 0; i < 16; i++) w[i] = LoadBigEndian(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

// W[t] is rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]); slot t&15 still holds W[t-16] until this
// store. For example, t = 16 reads slots 13, 8, 2 and 0 and overwrites slot 0, so sixteen words
// are enough.
#define ZOF_SCHEDULE(t) \
  (w[(t)&15] = Rotl(w[((t)-3) & 15] ^ w[((t)-8) & 15] ^ w[((t)-14) & 15] ^ w[(t)&15], 1))
// Updates only e and b, so no values shift between rounds; the callers rotate the argument names
// instead.
#define ZOF_ROUND(v, w_t, f, k, a, b, c, d, e) \
  e += Rotl(a, 5) + (f) + (k) + (w_t);         \
  b = Rotl(b, 30);
// Equal to (b & c) | (~b & d) with one operation fewer; ZOF_F3 below is the majority function.
#define ZOF_F1(b, c, d) (d ^ (b & (c ^ d)))
#define ZOF_F2(b, c, d) (b ^ c ^ d)
#define ZOF_F3(b, c, d) ((b & c) | (d & (b | c)))
#define ZOF_R0(t, a, b, c, d, e) ZOF_ROUND(0, w[t], ZOF_F1(b, c, d), 0x5A827999u, a, b, c, d, e)
#define ZOF_R1(t, a, b, c, d, e) \
  ZOF_ROUND(0, ZOF_SCHEDULE(t), ZOF_F1(b, c, d), 0x5A827999u, a, b, c, d, e)
#define ZOF_R2(t, a, b, c, d, e) \
  ZOF_ROUND(0, ZOF_SCHEDULE(t), ZOF_F2(b, c, d), 0x6ED9EBA1u, a, b, c, d, e)
#define ZOF_R3(t, a, b, c, d, e) \
  ZOF_ROUND(0, ZOF_SCHEDULE(t), ZOF_F3(b, c, d), 0x8F1BBCDCu, a, b, c, d, e)
#define ZOF_R4(t, a, b, c, d, e) \
  ZOF_ROUND(0, ZOF_SCHEDULE(t), ZOF_F2(b, c, d), 0xCA62C1D6u, a, b, c, d, e)
// Five rounds rotate the roles of the five working values back to the start.
#define ZOF_FIVE(R, t)      \
  R((t), a, b, c, d, e)     \
  R((t) + 1, e, a, b, c, d) \
  R((t) + 2, d, e, a, b, c) \
  R((t) + 3, c, d, e, a, b) \
  R((t) + 4, b, c, d, e, a)

  // Rounds 0..15 take w[t] as loaded. Rounds 15..19 are written singly because round 15 needs no
  // schedule step but 16..19 do, and their argument order continues the five-round rotation.
  ZOF_FIVE(ZOF_R0, 0)
  ZOF_FIVE(ZOF_R0, 5)
  ZOF_FIVE(ZOF_R0, 10)
  ZOF_R0(15, a, b, c, d, e)
  ZOF_R1(16, e, a, b, c, d)
  ZOF_R1(17, d, e, a, b, c)
  ZOF_R1(18, c, d, e, a, b)
  ZOF_R1(19, b, c, d, e, a)
  ZOF_FIVE(ZOF_R2, 20)
  ZOF_FIVE(ZOF_R2, 25)
  ZOF_FIVE(ZOF_R2, 30)
  ZOF_FIVE(ZOF_R2, 35)
  ZOF_FIVE(ZOF_R3, 40)
  ZOF_FIVE(ZOF_R3, 45)
  ZOF_FIVE(ZOF_R3, 50)
  ZOF_FIVE(ZOF_R3, 55)
  ZOF_FIVE(ZOF_R4, 60)
  ZOF_FIVE(ZOF_R4, 65)
  ZOF_FIVE(ZOF_R4, 70)
  ZOF_FIVE(ZOF_R4, 75)

#undef ZOF_SCHEDULE
#undef ZOF_ROUND
#undef ZOF_F1
#undef ZOF_F2
#undef ZOF_F3
#undef ZOF_R0
#undef ZOF_R1
#undef ZOF_R2
#undef ZOF_R3
#undef ZOF_R4
#undef ZOF_FIVE

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  // Word t mod 16 of the ring now holds W[t] for t = 64..79.
  if (writeBack) memcpy(block, w, sizeof(w));
}

void UpdateBlocks(Sha1Context& context, uint8_t* data, size_t size, bool keepInput) {
  // The bytes already in the buffer come from the bit count mod 512. The count is advanced first
  // as one 64-bit sum split back into its two words.
  size_t used = (context.count[0] >> 3) & 63;
  const uint64_t bits =
      ((uint64_t{context.count[1]} << 32) | context.count[0]) + uint64_t{size} * 8;
  context.count[0] = static_cast<uint32_t>(bits);
  context.count[1] = static_cast<uint32_t>(bits >> 32);
  size_t i = 0;
  // For example, with used = 40 and size = 100: 24 bytes complete the buffer, one whole block is
  // hashed straight from data (overwritten without keepInput), and the last 12 bytes go to the
  // buffer at offset 0. If used + size is below 64, the bytes are only appended.
  if (used + size >= 64) {
    i = 64 - used;
    memcpy(context.buffer + used, data, i);
    Sha1Blocks(context.state, context.buffer, 1, false);
    const size_t blocks = (size - i) / 64;
    if (blocks > 0) {
      Sha1Blocks(context.state, data + i, blocks, !keepInput);
      i += blocks * 64;
    }
    used = 0;
  }
  if (i < size) memcpy(context.buffer + used, data + i, size - i);
}

}  // namespace

void Sha1BlocksPortable(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack) {
  for (size_t i = 0; i < count; i++) CompressPortable(state, blocks + 64 * i, writeBack);
}

// The features are checked on every call, so a LimitCpuFeatures or RestoreCpuFeatures call takes
// effect from the next block on.
void Sha1Blocks(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack) {
  if (GetCpuFeatures().sha)
    Sha1BlocksShaNi(state, blocks, count, writeBack);
  else
    Sha1BlocksPortable(state, blocks, count, writeBack);
}

void Sha1::Init(Sha1Context& context) {
  context.state[0] = 0x67452301u;
  context.state[1] = 0xEFCDAB89u;
  context.state[2] = 0x98BADCFEu;
  context.state[3] = 0x10325476u;
  context.state[4] = 0xC3D2E1F0u;
  context.count[0] = 0;
  context.count[1] = 0;
}

void Sha1::Update(Sha1Context& context, uint8_t* data, size_t size, bool keepInput) {
  if (size == 0) return;
  UpdateBlocks(context, data, size, keepInput);
}

// The cast is harmless because keepInput = true makes UpdateBlocks call Sha1Blocks without
// writeBack.
void Sha1::Update(Sha1Context& context, const uint8_t* data, size_t size) {
  if (size == 0) return;
  // Not written: blocks taken from the data are only read when kept.
  UpdateBlocks(context, const_cast<uint8_t*>(data), size, true);
}

// The padding goes through the context's buffer only, so keepInput has no
// visible effect here; it is taken for symmetry with Update.
void Sha1::Final(Sha1Context& context, uint32_t digest[5], bool /*keepInput*/) {
  // The bit count is appended big-endian, high word first.
  uint8_t length[8];
  for (int i = 0; i < 4; i++) {
    length[i] = static_cast<uint8_t>(context.count[1] >> (24 - 8 * i));
    length[4 + i] = static_cast<uint8_t>(context.count[0] >> (24 - 8 * i));
  }
  size_t used = (context.count[0] >> 3) & 63;
  context.buffer[used++] = 0x80;
  // The eight length bytes need offsets 56..63. For example, 56 bytes used become 57 after 0x80,
  // which forces an extra zero-padded block; 55 become 56 and fit.
  if (used > 56) {
    memset(context.buffer + used, 0, 64 - used);
    Sha1Blocks(context.state, context.buffer, 1, false);
    used = 0;
  }
  memset(context.buffer + used, 0, 56 - used);
  memcpy(context.buffer + 56, length, 8);
  Sha1Blocks(context.state, context.buffer, 1, false);
  // The digest is copied out before the wipe below clears the context.
  for (int i = 0; i < 5; i++) digest[i] = context.state[i];
  SecureWipeObject(context);
}

// This differs from the key derivation, which takes the key bytes least significant first.
void Sha1DigestBytes(const uint32_t digest[5], uint8_t bytes[20]) {
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 4; j++) bytes[4 * i + j] = static_cast<uint8_t>(digest[i] >> (24 - 8 * j));
}

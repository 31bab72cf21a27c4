// AES-128-CBC with the AES instructions. Decryption does not depend on the
// previous block's result, so eight blocks go through the rounds side by side
// and the instruction latency is hidden; encryption is serial by nature.
#include <cstddef>
#include <cstdint>

#include "crypt/aes_paths.hpp"
#include "crypt/x86/target.hpp"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <wmmintrin.h>

namespace {

#define ZOF_AES ZOF_TARGET("sse2,aes")

ZOF_AES inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
ZOF_AES inline void Store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

ZOF_AES void AesCbcDecryptNi(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                             uint8_t* output, size_t blocks) {
  __m128i k[11];
#pragma GCC unroll 11
  for (int r = 0; r < 11; r++) k[r] = Load(roundKeys[r]);
  __m128i previous = Load(chain);
  constexpr size_t kLanes = 8;
  while (blocks >= kLanes) {
    // Only the decrypted values stay in registers; the ciphertext to chain
    // with is read again from the input. The stores go from the last block
    // back to the first so that, in place, no block is overwritten before
    // it was read as the chaining value of the next one.
    const __m128i last = Load(input + 16 * (kLanes - 1));
    __m128i x[kLanes];
    // Fully unrolled, so that x[] lives in registers.
#pragma GCC unroll 8
    for (size_t i = 0; i < kLanes; i++) x[i] = _mm_xor_si128(Load(input + 16 * i), k[10]);
#pragma GCC unroll 9
    for (int r = 9; r >= 1; r--)
#pragma GCC unroll 8
      for (size_t i = 0; i < kLanes; i++) x[i] = _mm_aesdec_si128(x[i], k[r]);
#pragma GCC unroll 8
    for (size_t i = 0; i < kLanes; i++) x[i] = _mm_aesdeclast_si128(x[i], k[0]);
#pragma GCC unroll 8
    for (size_t i = kLanes - 1; i >= 1; i--)
      Store(output + 16 * i, _mm_xor_si128(x[i], Load(input + 16 * (i - 1))));
    Store(output, _mm_xor_si128(x[0], previous));
    previous = last;
    input += 16 * kLanes;
    output += 16 * kLanes;
    blocks -= kLanes;
  }
  for (; blocks > 0; blocks--) {
    const __m128i c = Load(input);
    __m128i x = _mm_xor_si128(c, k[10]);
#pragma GCC unroll 9
    for (int r = 9; r >= 1; r--) x = _mm_aesdec_si128(x, k[r]);
    x = _mm_aesdeclast_si128(x, k[0]);
    Store(output, _mm_xor_si128(x, previous));
    previous = c;
    input += 16;
    output += 16;
  }
  Store(chain, previous);
}

ZOF_AES void AesCbcEncryptNi(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                             uint8_t* output, size_t blocks) {
  __m128i k[11];
#pragma GCC unroll 11
  for (int r = 0; r < 11; r++) k[r] = Load(roundKeys[r]);
  __m128i x = Load(chain);
  for (; blocks > 0; blocks--) {
    x = _mm_xor_si128(_mm_xor_si128(x, Load(input)), k[0]);
#pragma GCC unroll 9
    for (int r = 1; r <= 9; r++) x = _mm_aesenc_si128(x, k[r]);
    x = _mm_aesenclast_si128(x, k[10]);
    Store(output, x);
    input += 16;
    output += 16;
  }
  Store(chain, x);
}

#else

void AesCbcDecryptNi(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                     uint8_t* output, size_t blocks) {
  AesCbcDecryptPortable(roundKeys, chain, input, output, blocks);
}
void AesCbcEncryptNi(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                     uint8_t* output, size_t blocks) {
  AesCbcEncryptPortable(roundKeys, chain, input, output, blocks);
}

#endif

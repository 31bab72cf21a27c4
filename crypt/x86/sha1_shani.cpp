// SHA-1 with the SHA instructions. Each group of four rounds takes four
// schedule words in one register; the schedule is extended with
// sha1msg1/xor/sha1msg2 three groups ahead. After the last group the four
// message registers hold W[64..79], which the in-place form writes back.
#include <cstddef>
#include <cstdint>

#include "crypt/sha1_paths.hpp"
#include "crypt/x86/target.hpp"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

ZOF_TARGET("sse2,ssse3,sse4.1,sha")
void Sha1BlocksShaNi(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack) {
  // Reverses all 16 bytes: four big-endian words with W[0] in the top lane.
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

  for (size_t n = 0; n < count; n++) {
    uint8_t* block = blocks + 64 * n;
    const __m128i abcdSave = abcd;
    const __m128i eSave = e0;
    __m128i m[4];
    for (int i = 0; i < 4; i++)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)),
                              byteSwap);
    __m128i e;
    __m128i prev = abcd;

    // Group g: rounds 4g..4g+3 with the words in m[g % 4]; then the schedule
    // for group g + 3 advances by one step.
#define ZOF_GROUP(g)                                                                              \
  e = (g) == 0 ? _mm_add_epi32(e0, m[0]) : _mm_sha1nexte_epu32(prev, m[(g) % 4]);                 \
  prev = abcd;                                                                                    \
  abcd = _mm_sha1rnds4_epu32(abcd, e, (g) / 5);                                                   \
  if ((g) >= 1 && (g) <= 16) m[((g) + 3) % 4] = _mm_sha1msg1_epu32(m[((g) + 3) % 4], m[(g) % 4]); \
  if ((g) >= 2 && (g) <= 17) m[((g) + 2) % 4] = _mm_xor_si128(m[((g) + 2) % 4], m[(g) % 4]);      \
  if ((g) >= 3 && (g) <= 18) m[((g) + 1) % 4] = _mm_sha1msg2_epu32(m[((g) + 1) % 4], m[(g) % 4]);

    ZOF_GROUP(0)
    ZOF_GROUP(1)
    ZOF_GROUP(2)
    ZOF_GROUP(3)
    ZOF_GROUP(4)
    ZOF_GROUP(5)
    ZOF_GROUP(6)
    ZOF_GROUP(7)
    ZOF_GROUP(8)
    ZOF_GROUP(9)
    ZOF_GROUP(10)
    ZOF_GROUP(11)
    ZOF_GROUP(12)
    ZOF_GROUP(13)
    ZOF_GROUP(14)
    ZOF_GROUP(15)
    ZOF_GROUP(16)
    ZOF_GROUP(17)
    ZOF_GROUP(18)
    ZOF_GROUP(19)
#undef ZOF_GROUP

    e0 = _mm_sha1nexte_epu32(prev, eSave);
    abcd = _mm_add_epi32(abcd, abcdSave);
    if (writeBack) {
      // Lanes hold W[t] at the top; stored lowest lane first, so reverse them.
      for (int i = 0; i < 4; i++)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16 * i), _mm_shuffle_epi32(m[i], 0x1B));
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#else

void Sha1BlocksShaNi(uint32_t state[5], uint8_t* blocks, size_t count, bool writeBack) {
  Sha1BlocksPortable(state, blocks, count, writeBack);
}

#endif

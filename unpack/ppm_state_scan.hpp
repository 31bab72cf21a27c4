// Scans of a context's states (6 bytes each: symbol, frequency, child) for the
// 64-bit builds of the PPM model: a symbol search, and scans against the
// symbol mask (a symbol s is masked when mask[s] == stamp). Nothing here
// changes the model: each scan computes what the compact loops of the i686
// module compute, faster. ZOF_PPM_FAST says whether the build has them.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define ZOF_PPM_FAST 1
#include <immintrin.h>

namespace ppm {

// The index of the first state whose symbol is symbol among the first
// count & ~7 states, taken 8 at a time (SSE2); count & ~7 when none is.
inline uint32_t FindSymbolInEights(const uint8_t* states, uint32_t count, uint8_t symbol) {
  const __m128i key = _mm_set1_epi8(static_cast<char>(symbol));
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // 8 states are 48 bytes; bit 6 * j of the compared bytes is state j's symbol.
    const uint8_t* q = states + 6 * i;
    const uint64_t m0 = static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), key)));
    const uint64_t m1 = static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)), key)));
    const uint64_t m2 = static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32)), key)));
    const uint64_t hits = (m0 | m1 << 16 | m2 << 32) & 0x041041041041ull;
    if (hits != 0) return i + static_cast<uint32_t>(__builtin_ctzll(hits)) / 6;
  }
  return i;
}

// The states from p to end whose symbol is unmasked, in order, into list, with
// the running sum of their frequencies into sums; returns how many. Every
// state is written, and only an unmasked one advances the lists, so no branch
// depends on the mask. Kept out of line: inside the model's one large step
// function the loop loses its registers.
[[gnu::noinline]] inline size_t ListUnmasked(uint8_t* p, uint8_t* const end, const uint8_t* mask,
                                             uint8_t stamp, uint8_t** list, uint32_t* sums) {
  size_t kept = 0;
  uint32_t sum = 0;
  if (((end - p) / 6 & 1) != 0) {
    const uint32_t keep = mask[p[0]] != stamp ? 1u : 0u;
    list[0] = p;
    sum = p[1] & (0u - keep);
    sums[0] = sum;
    kept = keep;
    p += 6;
  }
  for (; p != end; p += 12) {
    const uint32_t keep0 = mask[p[0]] != stamp ? 1u : 0u;
    const uint32_t keep1 = mask[p[6]] != stamp ? 1u : 0u;
    list[kept] = p;
    sum += p[1] & (0u - keep0);
    sums[kept] = sum;
    kept += keep0;
    list[kept] = p + 6;
    sum += p[7] & (0u - keep1);
    sums[kept] = sum;
    kept += keep1;
  }
  return kept;
}

// Whether the processor runs SumUnmaskedAvx2.
inline bool HasAvx2() {
  return __builtin_cpu_supports("avx2") != 0;
}

// Bit i set: symbol 32 * word + i is masked (stamps: the stamp in every byte).
[[gnu::target("avx2")]] inline int MaskedBitsAvx2(const uint8_t* mask, __m256i stamps, int word) {
  const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + 32 * word));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(m, stamps));
}

// The sum of the unmasked frequencies of each run of 8 states from p (the last
// run holds the n % 8 states left, if any) into blockSums, their total into
// *total; returns how many states are unmasked. n <= 256.
[[gnu::target("avx2"), gnu::noinline]] inline uint32_t SumUnmaskedAvx2(const uint8_t* p, uint32_t n,
                                                                       const uint8_t* mask,
                                                                       uint8_t stamp,
                                                                       uint32_t* blockSums,
                                                                       uint32_t* total) {
  // The mask as a 256-bit set: bit s % 32 of word s / 32 is set when s is
  // masked.
  const __m256i st = _mm256_set1_epi8(static_cast<char>(stamp));
  // Built in registers (a load of stored words would wait for the stores).
  __m128i lo = _mm_cvtsi32_si128(MaskedBitsAvx2(mask, st, 0));
  __m128i hi = _mm_cvtsi32_si128(MaskedBitsAvx2(mask, st, 4));
  lo = _mm_insert_epi32(lo, MaskedBitsAvx2(mask, st, 1), 1);
  hi = _mm_insert_epi32(hi, MaskedBitsAvx2(mask, st, 5), 1);
  lo = _mm_insert_epi32(lo, MaskedBitsAvx2(mask, st, 2), 2);
  hi = _mm_insert_epi32(hi, MaskedBitsAvx2(mask, st, 6), 2);
  lo = _mm_insert_epi32(lo, MaskedBitsAvx2(mask, st, 3), 3);
  hi = _mm_insert_epi32(hi, MaskedBitsAvx2(mask, st, 7), 3);
  const __m256i set = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  // 8 states are 48 bytes. Each 32-bit lane gets one state's symbol and
  // frequency (low 16 bits); the order of the lanes does not matter for sums.
  const __m256i pickA =
      _mm256_setr_epi8(0, 1, -1, -1, 6, 7, -1, -1, 12, 13, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, 8,
                       9, -1, -1, 14, 15, -1, -1, -1, -1, -1, -1);
  const __m256i pickB =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 5, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, -1, -1);
  const __m256i low8 = _mm256_set1_epi32(0xFF);
  const __m256i low5 = _mm256_set1_epi32(31);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i count = zero;
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8, p += 48) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(v0), v1, 1);
    const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(v2), v2, 1);
    const __m256i pairs =
        _mm256_or_si256(_mm256_shuffle_epi8(a, pickA), _mm256_shuffle_epi8(b, pickB));
    const __m256i sym = _mm256_and_si256(pairs, low8);
    const __m256i freq = _mm256_srli_epi32(pairs, 8);
    const __m256i w = _mm256_permutevar8x32_epi32(set, _mm256_srli_epi32(sym, 5));
    const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_and_si256(sym, low5)), one);
    const __m256i keep = _mm256_cmpeq_epi32(bit, zero);
    count = _mm256_sub_epi32(count, keep);
    const __m256i kf = _mm256_and_si256(freq, keep);
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(kf), _mm256_extracti128_si256(kf, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    const uint32_t block = static_cast<uint32_t>(_mm_cvtsi128_si32(s));
    *blockSums++ = block;
    sum += block;
  }
  __m128i c = _mm_add_epi32(_mm256_castsi256_si128(count), _mm256_extracti128_si256(count, 1));
  c = _mm_add_epi32(c, _mm_shuffle_epi32(c, 0x4E));
  c = _mm_add_epi32(c, _mm_shuffle_epi32(c, 0xB1));
  uint32_t kept = static_cast<uint32_t>(_mm_cvtsi128_si32(c));
  if (i < n) {
    uint32_t block = 0;
    for (; i < n; i++, p += 6) {
      if (mask[p[0]] != stamp) {
        block += p[1];
        kept++;
      }
    }
    *blockSums = block;
    sum += block;
  }
  *total = sum;
  return kept;
}

}  // namespace ppm
#else
#define ZOF_PPM_FAST 0
#endif

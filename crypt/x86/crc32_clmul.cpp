// CRC-32 by folding with carry-less multiplication.
//
// Four 128-bit accumulators each take every fourth block of 16 bytes: an
// accumulator X, worth X(x) * x^D relative to the block D bits later, is
// replaced by (high half * (x^(D+63) mod P)) xor (low half * (x^(D-1) mod P)),
// which has the same remainder and fits in 96 bits. The remaining 128 bits are
// reduced by one step of the table code (a CRC with start value 0 of those 16
// bytes is exactly their remainder), and the tail goes through the table code.
//
// Bit order: the register holds the data as it lies in memory, bit i of the
// 128 bits standing for x^(127-i). A carry-less product of two such 64-bit
// halves stands for the product of the polynomials times x, hence the -1 in the
// exponents above.
#include <cstdint>
#include <cstring>

#include "crypt/crc32_paths.hpp"
#include "crypt/x86/target.hpp"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <wmmintrin.h>

namespace {

// x^n mod P in the normal bit order (bit d stands for x^d).
constexpr uint64_t PowerModP(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; i++) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  return r;
}

// A remainder as the upper half of a 64-bit lane in the register bit order.
constexpr uint64_t Lane(uint64_t remainder) {
  uint64_t reflected = 0;
  for (int d = 0; d < 32; d++)
    if (remainder & (1ull << d)) reflected |= 1ull << (31 - d);
  return reflected << 32;
}

constexpr uint64_t kFold512High = Lane(PowerModP(512 + 63));
constexpr uint64_t kFold512Low = Lane(PowerModP(512 - 1));
constexpr uint64_t kFold128High = Lane(PowerModP(128 + 63));
constexpr uint64_t kFold128Low = Lane(PowerModP(128 - 1));

#define ZOF_CLMUL ZOF_TARGET("sse2,pclmul")

ZOF_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

ZOF_CLMUL inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

ZOF_CLMUL uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (size < 64) return Crc32UpdateSliced(crc, p, size);

  const __m128i k512 =
      _mm_set_epi64x(static_cast<long long>(kFold512Low), static_cast<long long>(kFold512High));
  const __m128i k128 =
      _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  p += 64;
  size -= 64;
  while (size >= 64) {
    x0 = Fold(x0, k512, Load(p));
    x1 = Fold(x1, k512, Load(p + 16));
    x2 = Fold(x2, k512, Load(p + 32));
    x3 = Fold(x3, k512, Load(p + 48));
    p += 64;
    size -= 64;
  }
  __m128i x = Fold(x0, k128, x1);
  x = Fold(x, k128, x2);
  x = Fold(x, k128, x3);
  while (size >= 16) {
    x = Fold(x, k128, Load(p));
    p += 16;
    size -= 16;
  }
  alignas(16) uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
  crc = Crc32UpdateSliced(0, rest, sizeof(rest));
  return Crc32UpdateSliced(crc, p, size);
}

#else

uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, size_t size) {
  return Crc32UpdateSliced(crc, data, size);
}

#endif

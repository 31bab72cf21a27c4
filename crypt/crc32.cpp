// CRC-32 (reflected, polynomial 0xEDB88320).
//
// The portable path reads sixteen bytes per step: table k holds the CRC of a
// byte followed by k zero bytes, so the sixteen lookups of one step are
// independent of each other and the processor overlaps them. Processors with
// carry-less multiplication take the folding path in x86/crc32_clmul.cpp for
// longer buffers.
#include "crypt/crc32.hpp"

#include <cstring>

#include "crypt/cpu_features.hpp"
#include "crypt/crc32_paths.hpp"
#include "platform/encoding.hpp"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

struct SliceTables {
  uint32_t t[kSlices][256];
  SliceTables() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; bit++) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
      t[0][i] = c;
    }
    for (int k = 1; k < kSlices; k++)
      for (int i = 0; i < 256; i++) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

// Built on first use; the same tables for the rest of the process.
const SliceTables& Tables() {
  static const SliceTables tables;
  return tables;
}

// Below this size the folding path's set-up costs more than it saves.
constexpr size_t kClmulMinSize = 64;

}  // namespace

const uint32_t* Crc32Table() {
  return Tables().t[0];
}

uint32_t Crc32UpdateBytewise(uint32_t crc, const void* data, size_t size) {
  const uint32_t* table = Tables().t[0];
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32UpdateSliced(uint32_t crc, const void* data, size_t size) {
  const SliceTables& tables = Tables();
  const uint32_t(*t)[256] = tables.t;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size >= kSlices) {
    const uint32_t w0 = LoadLe32(p) ^ crc;
    const uint32_t w1 = LoadLe32(p + 4);
    const uint32_t w2 = LoadLe32(p + 8);
    const uint32_t w3 = LoadLe32(p + 12);
    crc = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
          t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
          t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
          t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
    p += kSlices;
    size -= kSlices;
  }
  for (size_t i = 0; i < size; i++) crc = t[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  if (size >= kClmulMinSize && GetCpuFeatures().pclmul) return Crc32UpdateClmul(crc, data, size);
  return Crc32UpdateSliced(crc, data, size);
}

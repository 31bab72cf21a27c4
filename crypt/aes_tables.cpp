/*
 * Builds the AES tables once from the arithmetic of GF(2^8): exponent and logarithm tables, round
 * constants by repeated doubling, the S-box from inverses and an affine map, then round tables
 * that merge the S-box with the column-mixing coefficients. The table for each row is a byte
 * rotation of row 0's table. GetAesTables keeps a function-local static, so the build runs once.
 */
#include "crypt/aes_tables.hpp"

namespace {

// Rotates a column word by whole bytes, moving each row down. The check for 0 avoids a 32-bit
// shift, which is undefined.
inline uint32_t Rotl8(uint32_t x, int rows) {
  return rows == 0 ? x : (x << (8 * rows)) | (x >> (32 - 8 * rows));
}

struct Builder {
  AesTables tables;

  Builder() {
    // Exponent and logarithm tables with the generator 3 and the reduction
    // polynomial x^8 + x^4 + x^3 + x + 1.
    uint8_t exp[256], log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; i++) {
      exp[i] = x;
      log[x] = static_cast<uint8_t>(i);
      // x*3 = x XOR 2x. Since 3 generates every nonzero byte, 255 steps visit each one once, which
      // fills log for all nonzero values.
      x = static_cast<uint8_t>(x ^ Double(x));  // x * 3
    }
    exp[255] = exp[0];
    auto multiply = [&](uint8_t a, uint8_t b) -> uint8_t {
      if (a == 0 || b == 0) return 0;
      // The sum of two logarithms reaches at most 508; taking it mod 255 wraps the exponent.
      return exp[(log[a] + log[b]) % 255];
    };

    uint8_t rc = 1;
    for (int i = 0; i < 30; i++) {
      tables.roundConstants[i] = rc;
      rc = Double(rc);
    }

    for (int i = 0; i < 256; i++) {
      // Multiplicative inverse (0 for 0), then the affine map with 0x63.
      const uint8_t inverse = i == 0 ? 0 : exp[(255 - log[i]) % 255];
      uint8_t s = inverse;
      for (int k = 1; k <= 4; k++)
        s = static_cast<uint8_t>(s ^ ((inverse << k) | (inverse >> (8 - k))));
      // For i=0: the inverse is 0, so s = 0x63.
      s ^= 0x63;
      tables.sbox[i] = s;
      tables.inverseSbox[s] = static_cast<uint8_t>(i);
    }

    for (int i = 0; i < 256; i++) {
      const uint8_t s = tables.sbox[i];
      // Byte 0 holds 2·S, bytes 1 and 2 hold S, and byte 3 holds 3·S.
      const uint32_t e = uint32_t{multiply(s, 2)} | (uint32_t{s} << 8) | (uint32_t{s} << 16) |
                         (uint32_t{multiply(s, 3)} << 24);
      const uint8_t v = tables.inverseSbox[i];
      const uint32_t d = uint32_t{multiply(v, 0x0E)} | (uint32_t{multiply(v, 0x09)} << 8) |
                         (uint32_t{multiply(v, 0x0D)} << 16) | (uint32_t{multiply(v, 0x0B)} << 24);
      for (int r = 0; r < 4; r++) {
        tables.encrypt[r][i] = Rotl8(e, r);
        tables.decrypt[r][i] = Rotl8(d, r);
      }
    }
  }

  // Multiplies by x; a carry out of bit 7 is reduced with 0x1B, so 0x80 becomes 0x1B. The round
  // constants therefore run 1, 2, …, 0x80, 0x1B, 0x36.
  static uint8_t Double(uint8_t x) {
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
  }
};

}  // namespace

const AesTables& GetAesTables() {
  static const Builder builder;
  return builder.tables;
}

// Passing each byte through the S-box first cancels the inverse S-box built into the decrypt
// tables.
uint32_t AesInverseMixColumn(const AesTables& t, uint32_t column) {
  // decrypt[r][S(b)] is b * (0E, 09, 0D, 0B) rotated down by r rows.
  return t.decrypt[0][t.sbox[column & 0xFF]] ^ t.decrypt[1][t.sbox[(column >> 8) & 0xFF]] ^
         t.decrypt[2][t.sbox[(column >> 16) & 0xFF]] ^ t.decrypt[3][t.sbox[column >> 24]];
}

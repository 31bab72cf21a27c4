// The portable AES-128 rounds: one table lookup per byte and round, with the
// state held as four little-endian column words. Also the key schedule that
// both directions and both paths share.
#include <cstring>

#include "crypt/aes_paths.hpp"
#include "crypt/aes_tables.hpp"
#include "platform/encoding.hpp"

namespace {

// Reads 16 round-key bytes as four little-endian column words, the same way the state is loaded,
// so row 0 sits in the low byte.
inline void LoadKey(const uint8_t* key, uint32_t k[4]) {
  for (int c = 0; c < 4; c++) k[c] = LoadLe32(key + 4 * c);
}

// Equivalent inverse cipher: it XORs round key 10 in first, then runs rounds 9 down to 1 with keys
// that AesConvertKeysForDecryption has already passed through InvMixColumns, then ends with a
// final round of inverse S-box and inverse row shift with key 0.
void DecryptBlock(const AesTables& t, const uint32_t rk[11][4], const uint8_t* in, uint8_t* out) {
  uint32_t s[4], n[4];
  for (int c = 0; c < 4; c++) s[c] = LoadLe32(in + 4 * c) ^ rk[10][c];
#pragma GCC unroll 9
  for (int round = 9; round >= 1; round--) {
    // Row r of column c comes from column c - r (inverse row shift).
#pragma GCC unroll 4
    for (int c = 0; c < 4; c++)
      n[c] = t.decrypt[0][s[c] & 0xFF] ^ t.decrypt[1][(s[(c + 3) & 3] >> 8) & 0xFF] ^
             t.decrypt[2][(s[(c + 2) & 3] >> 16) & 0xFF] ^ t.decrypt[3][s[(c + 1) & 3] >> 24] ^
             rk[round][c];
    // New columns go to n first because each one reads three other old columns. Writing into s
    // directly would mix old and new bytes.
    memcpy(s, n, sizeof(s));
  }
  // The last round has no column mixing, so plain inverse S-box bytes are used instead of the
  // round tables. For column 0, row 1 comes from column 3, row 2 from column 2 and row 3 from
  // column 1.
  const uint8_t* inv = t.inverseSbox;
  for (int c = 0; c < 4; c++) {
    const uint32_t v = uint32_t{inv[s[c] & 0xFF]} |
                       (uint32_t{inv[(s[(c + 3) & 3] >> 8) & 0xFF]} << 8) |
                       (uint32_t{inv[(s[(c + 2) & 3] >> 16) & 0xFF]} << 16) |
                       (uint32_t{inv[s[(c + 1) & 3] >> 24]} << 24);
    StoreLe32(out + 4 * c, v ^ rk[0][c]);
  }
}

// Round key 0 is XORed in first, then rounds 1 to 9 go through the encrypt tables, then a final
// round of S-box and row shift only, with key 10.
void EncryptBlock(const AesTables& t, const uint32_t rk[11][4], const uint8_t* in, uint8_t* out) {
  uint32_t s[4], n[4];
  for (int c = 0; c < 4; c++) s[c] = LoadLe32(in + 4 * c) ^ rk[0][c];
#pragma GCC unroll 9
  for (int round = 1; round <= 9; round++) {
    // Row r of column c comes from column c + r (row shift).
#pragma GCC unroll 4
    for (int c = 0; c < 4; c++)
      n[c] = t.encrypt[0][s[c] & 0xFF] ^ t.encrypt[1][(s[(c + 1) & 3] >> 8) & 0xFF] ^
             t.encrypt[2][(s[(c + 2) & 3] >> 16) & 0xFF] ^ t.encrypt[3][s[(c + 3) & 3] >> 24] ^
             rk[round][c];
    memcpy(s, n, sizeof(s));
  }
  // The final round has no MixColumns. For column 0, row 1 comes from column 1, row 2 from column
  // 2 and row 3 from column 3.
  const uint8_t* sb = t.sbox;
  for (int c = 0; c < 4; c++) {
    const uint32_t v = uint32_t{sb[s[c] & 0xFF]} |
                       (uint32_t{sb[(s[(c + 1) & 3] >> 8) & 0xFF]} << 8) |
                       (uint32_t{sb[(s[(c + 2) & 3] >> 16) & 0xFF]} << 16) |
                       (uint32_t{sb[s[(c + 3) & 3] >> 24]} << 24);
    StoreLe32(out + 4 * c, v ^ rk[10][c]);
  }
}

// Converts the byte-ordered keys into words once per call, not once per block.
void LoadRoundKeys(const AesRoundKeys roundKeys, uint32_t rk[11][4]) {
  for (int r = 0; r < 11; r++) LoadKey(roundKeys[r], rk[r]);
}

}  // namespace

// Builds 44 four-byte words; the first four are the key itself. Every fourth word rotates and
// substitutes the previous one and adds round constant i/4-1 (index 0 at i=4, index 9 at i=40).
// The 176 bytes form 11 round keys.
void AesExpandKey(const uint8_t key[16], AesRoundKeys roundKeys) {
  const AesTables& t = GetAesTables();
  uint8_t w[44][4];
  memcpy(w, key, 16);
  for (int i = 4; i < 44; i++) {
    uint8_t temp[4];
    memcpy(temp, w[i - 1], 4);
    if (i % 4 == 0) {
      const uint8_t first = temp[0];
      // Rotation and substitution happen in one step: byte 0 takes S(byte 1), and so on round to
      // byte 3, which takes S(old byte 0).
      temp[0] = static_cast<uint8_t>(t.sbox[temp[1]] ^ t.roundConstants[i / 4 - 1]);
      temp[1] = t.sbox[temp[2]];
      temp[2] = t.sbox[temp[3]];
      temp[3] = t.sbox[first];
    }
    for (int j = 0; j < 4; j++) w[i][j] = static_cast<uint8_t>(w[i - 4][j] ^ temp[j]);
  }
  memcpy(roundKeys, w, sizeof(w));
  memset(w, 0, sizeof(w));
}

// Keys 0 and 10 stay as they are, because both are XORed in without any column mixing.
void AesConvertKeysForDecryption(AesRoundKeys roundKeys) {
  const AesTables& t = GetAesTables();
  for (int r = 1; r <= 9; r++)
    for (int c = 0; c < 4; c++)
      StoreLe32(roundKeys[r] + 4 * c, AesInverseMixColumn(t, LoadLe32(roundKeys[r] + 4 * c)));
}

// Each plaintext block is D(cipher) XOR the previous ciphertext. On return, chain holds the last
// ciphertext block, so the next call continues the same stream.
void AesCbcDecryptPortable(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                           uint8_t* output, size_t blocks) {
  const AesTables& t = GetAesTables();
  uint32_t rk[11][4];
  LoadRoundKeys(roundKeys, rk);
  for (size_t b = 0; b < blocks; b++) {
    uint8_t cipher[16], plain[16];
    memcpy(cipher, input + 16 * b, 16);  // the output may overwrite it
    DecryptBlock(t, rk, cipher, plain);
    for (int i = 0; i < 16; i++) output[16 * b + i] = static_cast<uint8_t>(plain[i] ^ chain[i]);
    // The saved ciphertext becomes the chaining value for the next block.
    memcpy(chain, cipher, 16);
  }
  memset(rk, 0, sizeof(rk));
}

// Each plaintext block is XORed with chain, then encrypted straight into chain. That ciphertext is
// both the output and the next chaining value. The input is read before the output is written, so
// encrypting in place works.
void AesCbcEncryptPortable(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                           uint8_t* output, size_t blocks) {
  const AesTables& t = GetAesTables();
  uint32_t rk[11][4];
  LoadRoundKeys(roundKeys, rk);
  for (size_t b = 0; b < blocks; b++) {
    uint8_t block[16];
    for (int i = 0; i < 16; i++) block[i] = static_cast<uint8_t>(input[16 * b + i] ^ chain[i]);
    EncryptBlock(t, rk, block, chain);
    memcpy(output + 16 * b, chain, 16);
  }
  memset(rk, 0, sizeof(rk));
}

// The tables of AES-128 shared by the decryptor and the encryptor: S-box and
// inverse S-box, the round constants, and the four round tables of each
// direction. A column of the state is a 32-bit word with row 0 in the low byte
// (the bytes of a block read little-endian, four at a time).
#pragma once
#include <cstdint>

struct AesTables {
  uint8_t sbox[256];
  uint8_t inverseSbox[256];
  // 1, then each the previous doubled in GF(2^8); AES-128 uses the first ten.
  uint8_t roundConstants[30];
  // encrypt[r][x]: the column S(x) * (02, 01, 01, 03) rotated down by r rows
  // (SubBytes, ShiftRows and MixColumns of one byte at once).
  uint32_t encrypt[4][256];
  // decrypt[r][x]: the column InvS(x) * (0E, 09, 0D, 0B) rotated down by r rows
  // (the rounds of the equivalent inverse cipher).
  uint32_t decrypt[4][256];
};

// Built on first use from the arithmetic of GF(2^8); the same object afterwards.
const AesTables& GetAesTables();

// InvMixColumns of one column: converts round keys 1..9 for the equivalent
// inverse cipher.
uint32_t AesInverseMixColumn(const AesTables& tables, uint32_t column);

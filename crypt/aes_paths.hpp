// AES-128 in CBC mode over whole 16-byte blocks, portable and with the AES
// instructions. Round keys are 11 x 16 bytes in the byte order of the standard;
// for decryption, keys 1..9 are already in the form of the equivalent inverse
// cipher. chain is the chaining value, updated for the next call. The output
// may be the input.
#pragma once
#include <cstddef>
#include <cstdint>

using AesRoundKeys = uint8_t[11][16];

// The AES-128 key schedule.
void AesExpandKey(const uint8_t key[16], AesRoundKeys roundKeys);
// Keys 1..9 through InvMixColumns, for decryption.
void AesConvertKeysForDecryption(AesRoundKeys roundKeys);

void AesCbcDecryptPortable(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                           uint8_t* output, size_t blocks);
void AesCbcEncryptPortable(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                           uint8_t* output, size_t blocks);
// Only when GetCpuFeatures().aes.
void AesCbcDecryptNi(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                     uint8_t* output, size_t blocks);
void AesCbcEncryptNi(const AesRoundKeys roundKeys, uint8_t chain[16], const uint8_t* input,
                     uint8_t* output, size_t blocks);

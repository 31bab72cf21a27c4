// Password-based key derivation: SHA-1 over the password (as UTF-16
// little-endian) and the salt, 262,144 times with the round number appended;
// sixteen intermediate digests give the initial vector, the last one the key.
// There is no password check: a wrong password simply gives a wrong key.
#pragma once
#include <cstdint>

class AesDecryptor;

// Loads the key and initial vector derived from password and salt into
// decryptor (derived fields, then SetKey). password: narrow, ANSI code page,
// at most 127 bytes are used. salt: 8 bytes or nullptr. newKeyHash: the archive
// or entry has format version 36 or higher (the hash input is never
// overwritten). Nothing happens when the password is empty or skip is set;
// the decryptor keeps its previous key then.
void SetupKey(AesDecryptor& decryptor, const char* password, const uint8_t* salt, bool newKeyHash,
              bool skip);

// The same derivation for callers without a decryptor (the packer's
// encryptor). False, and nothing written, when the password is empty.
// Served from and stored in the KeyCache like SetupKey.
bool DeriveKey(const char* password, const uint8_t* salt, bool newKeyHash, uint8_t key[16],
               uint8_t iv[16]);

// The derivation itself, without the cache.
void ComputeKey(const char* password, const uint8_t* salt, bool newKeyHash, uint8_t key[16],
                uint8_t iv[16]);

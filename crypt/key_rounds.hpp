// The 262,144 SHA-1 rounds of the key derivation over a prepared input (the
// password as UTF-16 little-endian bytes and the salt). Round i hashes the
// input and the three bytes of i; after rounds 0, 16384, ... the low byte of h4
// of the digest so far is the next byte of the initial vector; the final
// digest's h0..h3 (each least significant byte first) are the key.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kKeyRoundsMaxInput = 2 * 128 + 8;

// Round by round through Sha1::Update, exactly as defined: without keepInput
// the whole blocks that Update takes from input are left overwritten and the
// later rounds hash the changed bytes.
void HashKeyRoundsStepwise(uint8_t* input, size_t length, bool keepInput, uint8_t key[16],
                           uint8_t iv[16]);

// The same digests from the message laid out in a staging buffer and
// compressed many blocks at a time. Valid only when the input never changes:
// with keepInput, or when length < 65 (no round can then take a whole block
// straight from the input).
void HashKeyRoundsStreamed(const uint8_t* input, size_t length, uint8_t key[16], uint8_t iv[16]);

// The streamed form where it is valid, else the stepwise one.
void HashKeyRounds(uint8_t* input, size_t length, bool keepInput, uint8_t key[16], uint8_t iv[16]);

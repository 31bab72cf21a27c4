// Length-limited Huffman codes for the encoder: code lengths from symbol
// counts (at most maxLength bits) and the canonical codes the decoder's
// BuildTable assigns to those lengths (ordered by length, then by symbol).
#pragma once
#include <cstdint>

// lengths[s] = 0 for count 0. A single used symbol gets length 1 (the decoder
// reads one bit for it). The set is complete when two or more symbols occur.
void BuildHuffmanLengths(const uint32_t* counts, int n, int maxLength, uint8_t* lengths);

// codes[s]: the code of symbol s, to be written MSB first with lengths[s] bits.
void BuildCanonicalCodes(const uint8_t* lengths, int n, uint16_t* codes);

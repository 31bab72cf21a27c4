// Canonical Huffman decoding table (code lengths 1..15, MSB-first codes).
//
// The table keeps the canonical form (Limit, First, Symbols) and, in front of
// it, a direct lookup of the first kQuickBits bits. Every quick entry is
// computed from the canonical form, so decoding through it gives exactly the
// result of the limit search, also for incomplete and over-subscribed length
// sets (which are not rejected: an index outside the alphabet decodes as
// Symbols[0]). Codes longer than kQuickBits continue the limit search from
// kQuickBits + 1.
#pragma once
#include <cstdint>

#include "unpack/bit_reader.hpp"

class HuffmanTable {
 public:
  static constexpr int kMaxSymbols = 299;
  static constexpr int kQuickBits = 10;

  // Symbol for 16 peeked bits; *length receives the code length (1..15).
  uint32_t Decode(uint32_t bits16, uint32_t* length) const {
    uint32_t entry = Quick[bits16 >> (16 - kQuickBits)];
    if (entry & 15) {
      *length = entry & 15;
      return entry >> 4;
    }
    return DecodeLong(bits16, length);
  }

  uint32_t SymbolCount = 0;
  // Limit[L]: first left-justified 16-bit value that is not a code of length <= L.
  uint32_t Limit[16] = {};
  // First[L]: index in Symbols of the first symbol of length L.
  uint32_t First[16] = {};
  // Symbols by code length, then by number; unused slots hold 0.
  uint16_t Symbols[kMaxSymbols] = {};
  // (symbol << 4) | length for codes of at most kQuickBits bits, 0 otherwise.
  uint16_t Quick[1 << kQuickBits] = {};

  // Decode for codes longer than kQuickBits (Quick gives 0).
  uint32_t DecodeLong(uint32_t bits16, uint32_t* length) const;
  // The same, always inline: for the 64-bit symbol loop, which keeps its
  // state in registers only where it makes no calls.
  inline __attribute__((always_inline)) uint32_t DecodeLongInline(uint32_t bits16,
                                                                  uint32_t* length) const {
    // The smallest length L in kQuickBits + 1..14 with bits < Limit[L], else 15.
    uint32_t bits = bits16 & 0xFFFE;
    uint32_t l = kQuickBits + 1;
    while (l < 15 && bits >= Limit[l]) ++l;
    *length = l;
    return Canonical(bits, l);
  }
  // The canonical decoding of 16 bits whose code has the given length: the
  // index into Symbols falls back to 0 when it lies outside the alphabet.
  uint32_t Canonical(uint32_t bits, uint32_t length) const {
    uint32_t index = First[length] + ((bits - Limit[length - 1]) >> (16 - length));
    if (index >= SymbolCount) index = 0;
    return Symbols[index];
  }
};

// Builds table from count code lengths (each taken modulo 16), count <= 299.
void BuildTable(const uint8_t* lengths, int count, HuffmanTable& table);

// Reads one symbol from reader (which must have BytePos at or below its Border).
inline uint32_t DecodeSymbol(BitReader& reader, const HuffmanTable& table) {
  uint32_t length;
  uint32_t symbol = table.Decode(reader.Peek16(), &length);
  reader.Skip(static_cast<int>(length));
  return symbol;
}

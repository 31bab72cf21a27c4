#include "unpack/huffman_table.hpp"

#include <cstring>

uint32_t HuffmanTable::DecodeLong(uint32_t bits16, uint32_t* length) const {
  return DecodeLongInline(bits16, length);
}

void BuildTable(const uint8_t* lengths, int count, HuffmanTable& table) {
  if (count > HuffmanTable::kMaxSymbols) count = HuffmanTable::kMaxSymbols;
  if (count < 0) count = 0;
  uint32_t lengthCount[16] = {};
  for (int i = 0; i < count; ++i) ++lengthCount[lengths[i] & 15];
  lengthCount[0] = 0;

  table.Limit[0] = 0;
  table.First[0] = 0;
  uint32_t acc = 0;
  for (int l = 1; l <= 15; ++l) {
    acc = 2 * (acc + lengthCount[l]);
    uint32_t limit = acc << (15 - l);
    table.Limit[l] = limit > 0xFFFF ? 0xFFFF : limit;
    table.First[l] = table.First[l - 1] + lengthCount[l - 1];
  }

  memset(table.Symbols, 0, sizeof(table.Symbols));
  uint32_t next[16];
  for (int l = 0; l < 16; ++l) next[l] = table.First[l];
  for (int i = 0; i < count; ++i) {
    int l = lengths[i] & 15;
    if (l != 0) table.Symbols[next[l]++] = static_cast<uint16_t>(i);
  }
  table.SymbolCount = static_cast<uint32_t>(count);

  // Direct lookup: the codes of length L <= kQuickBits cover the prefixes
  // from Limit[L-1] up to Limit[L]. Limits are multiples of 2^(16-L) (or the
  // cap 0xFFFF), so a prefix lies wholly inside one length's range and the
  // canonical result is the same for every value with that prefix.
  constexpr int kShift = 16 - HuffmanTable::kQuickBits;
  constexpr uint32_t kEntries = 1u << HuffmanTable::kQuickBits;
  uint32_t prefix = 0;
  for (uint32_t l = 1; l <= static_cast<uint32_t>(HuffmanTable::kQuickBits); ++l) {
    uint32_t end = (table.Limit[l] + (1u << kShift) - 1) >> kShift;
    if (end > kEntries) end = kEntries;
    for (; prefix < end; ++prefix) {
      uint32_t symbol = table.Canonical(prefix << kShift, l);
      table.Quick[prefix] = static_cast<uint16_t>((symbol << 4) | l);
    }
  }
  for (; prefix < kEntries; ++prefix) table.Quick[prefix] = 0;
}

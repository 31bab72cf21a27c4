// Huffman lengths by the two-queue method over sorted counts, then limited:
// lengths above the limit are cut to it and the code space they overdraw is
// paid back by lengthening the rarest codes below the limit; space left over
// is given back to the most frequent symbols.
#include "pack/huffman_builder.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Alphabets up to this size work in arrays on the stack: the tables of a
// small block are built many times over (thousands of tiny entries), where
// heap vectors would cost more than the building.
constexpr int kStackSymbols = 512;

}  // namespace

void BuildHuffmanLengths(const uint32_t* counts, int n, int maxLength, uint8_t* lengths) {
  int usedOnStack[kStackSymbols];
  std::vector<int> usedOnHeap;
  int* used = usedOnStack;
  if (n > kStackSymbols) {
    usedOnHeap.resize(static_cast<size_t>(n));
    used = usedOnHeap.data();
  }
  int m = 0;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (counts[s] != 0) used[m++] = s;
  }
  if (m == 0) return;
  if (m == 1) {
    lengths[used[0]] = 1;
    return;
  }
  // Rarest first; ties by symbol so the result does not depend on the sort.
  std::sort(used, used + m,
            [&](int a, int b) { return counts[a] != counts[b] ? counts[a] < counts[b] : a < b; });
  // Two-queue Huffman: leaves 0..m-1 in order, internal nodes m.. in creation
  // order. Node arrays: weight, parent, then depth over the parents' slots.
  uint64_t weightOnStack[2 * kStackSymbols];
  int parentOnStack[2 * kStackSymbols];
  std::vector<uint64_t> weightOnHeap;
  std::vector<int> parentOnHeap;
  uint64_t* weight = weightOnStack;
  int* parent = parentOnStack;
  if (m > kStackSymbols) {
    weightOnHeap.resize(2 * static_cast<size_t>(m));
    parentOnHeap.resize(2 * static_cast<size_t>(m));
    weight = weightOnHeap.data();
    parent = parentOnHeap.data();
  }
  for (int i = 0; i < m; ++i) weight[i] = counts[used[i]];
  int leaf = 0, node = m, next = m;
  auto take = [&]() {
    if (leaf < m && (node >= next || weight[leaf] <= weight[node])) return leaf++;
    return node++;
  };
  for (; next < 2 * m - 1; ++next) {
    int a = take();
    int b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
  }
  // Depths from the root down; the weights are no longer needed, so the
  // depths take their place.
  uint64_t* depth = weight;
  depth[2 * m - 2] = 0;
  for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

  // Limit: cut, then pay back the overdraw in units of 2^-maxLength. The
  // lengths go where the parents were (leaves come first).
  int* len = parent;
  int64_t kraft = 0;
  const int64_t one = int64_t(1) << maxLength;
  for (int i = 0; i < m; ++i) {
    len[i] = depth[i] < static_cast<uint64_t>(maxLength) ? static_cast<int>(depth[i]) : maxLength;
    kraft += one >> len[i];
  }
  while (kraft > one) {
    // Lengthen the rarest code that is still below the limit.
    for (int i = 0; i < m && kraft > one; ++i) {
      if (len[i] < maxLength) {
        kraft -= one >> (len[i] + 1);
        ++len[i];
      }
    }
  }
  // Give unused space to the most frequent symbols.
  for (int i = m - 1; i >= 0; --i) {
    while (len[i] > 1 && kraft + (one >> len[i]) <= one) {
      kraft += one >> len[i];
      --len[i];
    }
  }
  for (int i = 0; i < m; ++i) lengths[used[i]] = static_cast<uint8_t>(len[i]);
}

void BuildCanonicalCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  // Most lengths of a small block's tables are 0: eight of them at a time
  // are passed over with one test.
  auto eightZeros = [lengths, n](int s) {
    uint64_t eight = 1;
    if (s + 8 <= n) memcpy(&eight, lengths + s, 8);
    return eight == 0;
  };
  int count[17] = {};
  for (int s = 0; s < n;) {
    if (eightZeros(s)) {
      s += 8;
      continue;
    }
    count[lengths[s++] & 15]++;
  }
  count[0] = 0;
  uint32_t next[17] = {};
  uint32_t code = 0;
  for (int l = 1; l <= 15; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  for (int s = 0; s < n;) {
    if (eightZeros(s)) {
      memset(codes + s, 0, 8 * sizeof(uint16_t));
      s += 8;
      continue;
    }
    const int l = lengths[s] & 15;
    codes[s++] = l ? static_cast<uint16_t>(next[l]++) : 0;
  }
}

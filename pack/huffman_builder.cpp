// Huffman lengths by the two-queue method over sorted counts, then limited:
// lengths above the limit are cut to it and the code space they overdraw is
// paid back by lengthening the rarest codes below the limit; space left over
// is given back to the most frequent symbols.
#include "pack/huffman_builder.hpp"

#include <algorithm>
#include <vector>

void BuildHuffmanLengths(const uint32_t* counts, int n, int maxLength, uint8_t* lengths) {
  std::vector<int> used;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (counts[s] != 0) used.push_back(s);
  }
  if (used.empty()) return;
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    return;
  }
  // Rarest first; ties by symbol so the result does not depend on the sort.
  std::sort(used.begin(), used.end(),
            [&](int a, int b) { return counts[a] != counts[b] ? counts[a] < counts[b] : a < b; });
  const int m = static_cast<int>(used.size());
  // Two-queue Huffman: leaves 0..m-1 in order, internal nodes m.. in creation order.
  std::vector<uint64_t> weight(2 * m);
  std::vector<int> parent(2 * m, -1);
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
  std::vector<int> depth(2 * m, 0);
  for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

  // Limit: cut, then pay back the overdraw in units of 2^-maxLength.
  std::vector<int> len(m);
  int64_t kraft = 0;
  const int64_t one = int64_t(1) << maxLength;
  for (int i = 0; i < m; ++i) {
    len[i] = std::min(depth[i], maxLength);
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
  int count[17] = {};
  for (int s = 0; s < n; ++s) count[lengths[s] & 15]++;
  count[0] = 0;
  uint32_t next[17] = {};
  uint32_t code = 0;
  for (int l = 1; l <= 15; ++l) {
    code = (code + count[l - 1]) << 1;
    next[l] = code;
  }
  for (int s = 0; s < n; ++s) {
    int l = lengths[s] & 15;
    codes[s] = l ? static_cast<uint16_t>(next[l]++) : 0;
  }
}

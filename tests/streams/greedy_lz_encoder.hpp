// A small greedy LZ encoder for tests and benchmarks, built on LzStreamWriter:
// hash-chain matches, recent-distance reuse, per-block Huffman tables from
// the block's symbol counts. It exists to give the decoder realistic streams
// (real data, real code lengths) independently of the packer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

#include "tests/streams/lz_stream_writer.hpp"

namespace lztest {

// Huffman code lengths (at most 15 bits) for counts; symbols with count 0 get
// length 0. Counts are flattened until the longest code fits.
inline std::vector<uint8_t> HuffmanLengths(std::vector<uint64_t> counts) {
  const int n = static_cast<int>(counts.size());
  std::vector<uint8_t> lengths(n, 0);
  // Each pass builds a Huffman tree over the nonzero counts. If any leaf ends up deeper than 15,
  // every nonzero count is halved, rounding up (5 becomes 3, 1 stays 1, so no used symbol drops
  // out), and the tree is rebuilt until it fits.
  for (;;) {
    std::vector<int> used;
    for (int s = 0; s < n; ++s) {
      if (counts[s]) used.push_back(s);
    }
    if (used.empty()) return lengths;
    // A lone used symbol still gets length 1, because a length of 0 marks a symbol as absent.
    if (used.size() == 1) {
      lengths[used[0]] = 1;
      return lengths;
    }
    struct Node {
      uint64_t Weight;
      int Index;
    };
    // With this comparator the priority queue pops the lightest node first. Ties go to the lower
    // index, so the same counts always give the same lengths.
    auto heavier = [](const Node& a, const Node& b) {
      return a.Weight != b.Weight ? a.Weight > b.Weight : a.Index > b.Index;
    };
    std::priority_queue<Node, std::vector<Node>, decltype(heavier)> heap(heavier);
    // Leaves are numbered by their position in used, not by symbol number, and internal nodes from
    // used.size() upward. k leaves make k - 1 internal nodes, so 2k slots are enough, and the root
    // keeps parent -1.
    std::vector<int> parent(2 * used.size(), -1);
    for (size_t k = 0; k < used.size(); ++k) heap.push({counts[used[k]], static_cast<int>(k)});
    int next = static_cast<int>(used.size());
    while (heap.size() > 1) {
      Node a = heap.top();
      heap.pop();
      Node b = heap.top();
      heap.pop();
      parent[a.Index] = parent[b.Index] = next;
      heap.push({a.Weight + b.Weight, next++});
    }
    bool fits = true;
    for (size_t k = 0; k < used.size(); ++k) {
      int depth = 0;
      // The number of edges from the leaf up to the root is the code length.
      for (int p = static_cast<int>(k); parent[p] != -1; p = parent[p]) ++depth;
      if (depth > 15) fits = false;
      lengths[used[k]] = static_cast<uint8_t>(depth);
    }
    if (fits) return lengths;
    for (uint64_t& c : counts) {
      if (c) c = (c + 1) / 2;
    }
  }
}

// Encodes data as one entry. blockSize: input bytes per block (new tables).
inline std::vector<uint8_t> GreedyEncode(const std::vector<uint8_t>& data,
                                         size_t blockSize = 1 << 20, int chainDepth = 16) {
  struct Token {
    uint32_t Length;    // 0: literal
    uint32_t Distance;  // or the literal byte
    int Recent;         // recent-distance index, or -1
  };
  const size_t n = data.size();
  const uint32_t kHashSize = 1 << 16;
  // head holds the newest position for each hash, and prev links each position to the previous one
  // with the same hash. The chains therefore run newest first, and distances grow along them.
  std::vector<int64_t> head(kHashSize, -1);
  std::vector<int64_t> prev(n, -1);
  auto hash = [&](size_t i) {
    // The product is unsigned 32-bit, so the shift leaves a value below 65536 that indexes head.
    return ((data[i] << 16 | data[i + 1] << 8 | data[i + 2]) * 2654435761u) >> 16;
  };
  auto insert = [&](size_t i) {
    // Positions in the last two bytes have no three bytes to hash and are never inserted.
    if (i + 2 < n) {
      uint32_t h = hash(i);
      prev[i] = head[h];
      head[h] = static_cast<int64_t>(i);
    }
  };

  LzStreamWriter w;
  w.NonSolidStart();
  uint32_t recent[4] = {0, 0, 0, 0};
  size_t pos = 0;
  bool first = true;
  // The first flag makes empty input still produce one block, with its tables and an end-of-block.
  while (pos < n || first) {
    size_t end = std::min(n, pos + blockSize);
    std::vector<Token> tokens;
    std::vector<uint64_t> counts(lz::kTableLengthsTotal, 0);
    while (pos < end) {
      // Best match: recent distances first, then the hash chain.
      uint32_t bestLength = 0, bestDistance = 0;
      int bestRecent = -1;
      size_t maxLength = std::min<size_t>(n - pos, 257);
      for (int r = 0; r < 4; ++r) {
        uint32_t d = recent[r];
        // A distance of 0 is unset, and one larger than pos would reach before the start of the
        // data.
        if (d == 0 || d > pos) continue;
        uint32_t l = 0;
        while (l < maxLength && data[pos + l] == data[pos + l - d]) ++l;
        // A later recent distance replaces an earlier one only if it is at least two bytes longer.
        if (l >= 2 && l > bestLength + 1) {
          bestLength = l;
          bestDistance = d;
          bestRecent = r;
        }
      }
      if (pos + 2 < n) {
        int depth = chainDepth;
        for (int64_t cand = head[hash(pos)]; cand >= 0 && depth-- > 0; cand = prev[cand]) {
          uint32_t d = static_cast<uint32_t>(pos - static_cast<size_t>(cand));
          // Distances only grow along the chain, so the first one past the window ends the search.
          if (d > lz::kWindowSize - 1) break;
          // Long distances raise both the minimum (3 + bonus) and the maximum (258 + bonus)
          // length, matching how Match subtracts the bonus.
          uint32_t bonus = (d >= lz::kLongDistance1) + (d >= lz::kLongDistance2);
          size_t limit = std::min<size_t>(maxLength, 255 + 3 + bonus);
          uint32_t l = 0;
          while (l < limit && data[pos + l] == data[cand + l]) ++l;
          // A chain match must beat a recent-distance match by two bytes, but any other best by
          // one. Among equal lengths the nearer candidate wins.
          if (l >= 3 + bonus && l > bestLength + (bestRecent >= 0 ? 1 : 0)) {
            bestLength = l;
            bestDistance = d;
            bestRecent = -1;
          }
        }
      }
      if (bestLength == 0) {
        tokens.push_back({0, data[pos], -1});
        ++counts[data[pos]];
        insert(pos);
        ++pos;
        continue;
      }
      tokens.push_back({bestLength, bestDistance, bestRecent});
      if (bestRecent >= 0) {
        // Only the entries before the used index shift, as in LzStreamWriter::Recent, so both
        // recent lists stay equal.
        for (int k = bestRecent; k > 0; --k) recent[k] = recent[k - 1];
        recent[0] = bestDistance;
        ++counts[lz::kRecentDistanceFirst + bestRecent];
        int lc = lz::kLengthCodes - 1;
        while (lz::kLengthBase[lc] > bestLength - 2) --lc;
        ++counts[lz::kRepeatLengthLengthsAt + lc];
      } else {
        // A new distance shifts all four entries, as PushDistance does.
        for (int k = 3; k > 0; --k) recent[k] = recent[k - 1];
        recent[0] = bestDistance;
        uint32_t bonus =
            (bestDistance >= lz::kLongDistance1) + (bestDistance >= lz::kLongDistance2);
        int lc = lz::kLengthCodes - 1;
        while (lz::kLengthBase[lc] > bestLength - bonus - 3) --lc;
        ++counts[lz::kMatchFirst + lc];
        int dc = lz::kDistanceCodes - 1;
        while (lz::kDistanceSlots.Base[dc] > bestDistance - 1) --dc;
        ++counts[lz::kDistanceLengthsAt + dc];
        // For these codes the low 4 bits are sent through the low-distance table. The repeat code
        // is never chosen here.
        if (dc >= lz::kLowDistanceMinCode) {
          ++counts[lz::kLowDistanceLengthsAt + ((bestDistance - 1) & 15)];
        }
      }
      for (uint32_t k = 0; k < bestLength; ++k) insert(pos + k);
      pos += bestLength;
    }
    // Each block ends with exactly one end-of-block symbol, which therefore needs a code.
    ++counts[lz::kEndOfBlock];
    std::vector<uint8_t> lengths;
    for (auto range : {std::pair<int, int>{lz::kMainLengthsAt, lz::kMainSymbols},
                       {lz::kDistanceLengthsAt, lz::kDistanceSymbols},
                       {lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols},
                       {lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols}}) {
      std::vector<uint64_t> part(counts.begin() + range.first,
                                 counts.begin() + range.first + range.second);
      std::vector<uint8_t> l = HuffmanLengths(part);
      lengths.insert(lengths.end(), l.begin(), l.end());
    }
    // Later blocks first close the previous block with the new-tables flag and then send their
    // lengths as changes to the previous ones.
    if (!first) w.EndOfBlock(true);
    w.Tables(lengths, !first);
    first = false;
    // Tokens are written only after the tables, because the codes depend on the whole block's
    // counts.
    for (const Token& t : tokens) {
      if (t.Length == 0) {
        w.Literal(static_cast<uint8_t>(t.Distance));
      } else if (t.Recent >= 0) {
        w.Recent(t.Recent, t.Length);
      } else {
        w.Match(t.Length, t.Distance);
      }
    }
  }
  // The entry ends without announcing tables for a following solid entry.
  w.EndOfBlock(false);
  return w.Bits.Bytes;
}

}  // namespace lztest

// Cost-based parse for the best level. Within a chunk of the block every
// position is reached at the lowest cost found so far (forward relaxation),
// with the coder state of that cheapest path, so the costs of recent
// distances, the repeat of the last match, short distances and the length
// bonus of long distances are those the block coder will really pay. The
// costs are the code lengths of the previous block (estimates for the first).
//
// The finder stage runs first (or a block ahead on the helper thread): it
// asks the finder about the positions of each chunk and keeps the matches.
// A match of kTakeAtOnce bytes or more ends the chunk, and the next one
// starts behind it; the finder's matches alone decide that, so the positions
// asked about, and every answer, are the same however the parse goes.
#include <algorithm>
#include <cstring>

#include "pack/lz_encoder.hpp"

namespace {

constexpr uint32_t kChunk = 4096;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// A match at least this long is taken without weighing the positions it covers.
constexpr uint32_t kTakeAtOnce = 160;

struct Costs {
  uint32_t Main[lz::kMainSymbols];
  uint32_t Distance[lz::kDistanceSymbols];
  uint32_t Low[lz::kLowDistanceSymbols];
  uint32_t RepeatLength[lz::kRepeatLengthSymbols];
  // Length part of a new-distance match (main symbol + extra), by value 0..255.
  uint32_t MatchLength[256];
  // Length part of a recent-distance match, by value 0..255.
  uint32_t RecentLength[256];
  uint32_t Short[256];  // whole symbol of a length-2 copy, by distance - 1

  void Build(const uint8_t* lengths, bool valid) {
    auto pick = [&](const uint8_t* l, int n, uint32_t* out, uint32_t unused, uint32_t guess) {
      for (int i = 0; i < n; ++i) out[i] = !valid ? guess : l[i] ? l[i] : unused;
    };
    pick(lengths + lz::kMainLengthsAt, lz::kMainSymbols, Main, 13, 9);
    if (!valid) {
      for (int i = 0; i < 256; ++i) Main[i] = 8;
    }
    pick(lengths + lz::kDistanceLengthsAt, lz::kDistanceSymbols, Distance, 9, 6);
    pick(lengths + lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols, Low, 6, 4);
    pick(lengths + lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols, RepeatLength, 8, 4);
    for (uint32_t v = 0; v < 256; ++v) {
      int slot = LengthSlot(v);
      MatchLength[v] = Main[lz::kMatchFirst + slot] + lz::kLengthBits[slot];
      RecentLength[v] = RepeatLength[slot] + lz::kLengthBits[slot];
      int s = ShortDistanceSlot(v);
      Short[v] = Main[lz::kShortDistanceFirst + s] + lz::kShortDistanceBits[s];
    }
  }

  // Distance part of a new-distance match (code, direct bits, low symbol).
  uint32_t DistanceCost(uint32_t distance) const {
    uint32_t d = distance - 1;
    int dc = DistanceSlot(d);
    int bits = lz::kDistanceSlots.Bits[dc];
    if (dc >= lz::kLowDistanceMinCode && bits > 0) {
      uint32_t low = (d - lz::kDistanceSlots.Base[dc]) & 15;
      return Distance[dc] + (bits - lz::kLowDistanceBits) + Low[low];
    }
    return Distance[dc] + bits;
  }
};

constexpr uint32_t kLengthBits = 9;

uint32_t PackMatch(const LzMatch& m) {
  return m.Distance << kLengthBits | m.Length;
}
LzMatch UnpackMatch(uint32_t packed) {
  return {packed & ((1u << kLengthBits) - 1), packed >> kLengthBits};
}

struct Node {
  uint32_t Cost;
  uint32_t From;  // node index the token starts at
  uint32_t Distance;
  uint16_t Length;  // 0: literal
  LzCoderState State;
};

}  // namespace

void LzEncoder::FindOptimalMatches(OptimalBlock& block) {
  static_assert(kLzMaxLength < (1u << kLengthBits) && lz::kWindowSize <= (1u << (32 - kLengthBits)),
                "a match fits 32 bits");
  const uint32_t dataEnd = base_ + filled_;
  block.Counts.clear();
  block.Matches.clear();
  LzMatch matches[HashChainMatchFinder::kMaxMatches];
  uint32_t p0 = block.Start;
  for (const uint32_t segmentEnd : block.SegmentEnds) {
    while (p0 < segmentEnd) {
      uint32_t n = std::min(kChunk, segmentEnd - p0);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t p = p0 + i;
        InsertUpTo(p);
        const int found =
            finder_.Find(p, std::min(kLzMaxLength, n - i), dataEnd - p, minPos_, matches);
        nextInsert_ = p + 1;
        block.Counts.push_back(static_cast<uint8_t>(found));
        for (int k = 0; k < found; ++k) block.Matches.push_back(PackMatch(matches[k]));
        // The matches come longest last.
        if (found > 0 && matches[found - 1].Length >= kTakeAtOnce) {
          n = i + matches[found - 1].Length;
          break;
        }
      }
      p0 += n;
    }
    InsertUpTo(segmentEnd);
  }
}

void LzEncoder::ParseOptimalBlock(uint32_t blockEnd, std::vector<LzToken>& tokens,
                                  MatchCursor& cursor) {
  static thread_local Costs costs;
  costs.Build(lastLengths_, haveLastLengths_);
  std::vector<Node> nodes(kChunk + 1);
  std::vector<LzToken> chunkTokens;
  LzMatch matches[HashChainMatchFinder::kMaxMatches];

  uint32_t p0 = pos_;
  while (p0 < blockEnd) {
    uint32_t n = std::min(kChunk, blockEnd - p0);
    for (uint32_t j = 0; j <= n; ++j) nodes[j].Cost = kInfinite;
    nodes[0].Cost = 0;
    nodes[0].State = state_;
    auto relax = [&](uint32_t from, uint32_t to, uint32_t cost, uint32_t length,
                     uint32_t distance) {
      Node& node = nodes[to];
      if (cost >= node.Cost) return;
      node.Cost = cost;
      node.From = from;
      node.Distance = distance;
      node.Length = static_cast<uint16_t>(length);
      node.State = nodes[from].State;
      if (length) node.State.Apply(length, distance);
    };

    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t p = p0 + i;
      const uint8_t* cur = buffer_.get() + (p - base_);
      const uint32_t maxLen = std::min(kLzMaxLength, n - i);
      const int found = *cursor.Count++;
      for (int k = 0; k < found; ++k) matches[k] = UnpackMatch(*cursor.Match++);
      const Node& here = nodes[i];
      const LzCoderState& st = here.State;
      const uint32_t base = here.Cost;
      auto recentCost = [&](int r, uint32_t length) {
        return (r == 0 && length == st.PrevLength)
                   ? costs.Main[lz::kRepeatLastMatch]
                   : costs.Main[lz::kRecentDistanceFirst + r] +
                         costs.RecentLength[length - lz::kRepeatMinLength];
      };

      relax(i, i + 1, base + costs.Main[cur[0]], 0, 0);
      if (maxLen < 2) continue;

      for (int r = 0; r < lz::kRecentDistances; ++r) {
        uint32_t d = st.Recent[r];
        if (d == 0 || d > p - minPos_) continue;
        uint32_t len = CommonLength(cur - d, cur, maxLen);
        if (len < 2) continue;
        uint32_t from = len >= kTakeAtOnce ? len : 2;
        for (uint32_t l = from; l <= len; ++l) relax(i, i + l, base + recentCost(r, l), l, d);
      }
      uint32_t covered = 1;
      for (int k = 0; k < found; ++k) {
        const uint32_t len = matches[k].Length;
        const uint32_t d = matches[k].Distance;
        const int r = st.RecentIndex(d);
        if (r >= 0) {
          // Weighed above, up to its full length; a long one also ends the
          // chunk right here.
          if (len >= kTakeAtOnce) relax(i, i + len, base + recentCost(r, len), len, d);
          covered = len;
          continue;
        }
        if (len == lz::kShortDistanceLength) {
          // A chain match cut to 2 bytes by the chunk end may be too far back.
          if (NewDistanceFits(len, d)) relax(i, i + 2, base + costs.Short[d - 1], 2, d);
          covered = 2;
          continue;
        }
        const uint32_t bonus = LongDistanceBonus(d);
        const uint32_t distCost = costs.DistanceCost(d);
        uint32_t from = std::max(covered + 1, lz::kMatchMinLength + bonus);
        if (len >= kTakeAtOnce) from = len;
        for (uint32_t l = from; l <= len; ++l) {
          relax(i, i + l, base + distCost + costs.MatchLength[l - bonus - lz::kMatchMinLength], l,
                d);
        }
        covered = len;
      }
      if (found > 0 && matches[found - 1].Length >= kTakeAtOnce) {
        // Take the long match: the chunk ends where it does (as the finder
        // stage ended it).
        n = i + matches[found - 1].Length;
        break;
      }
    }

    chunkTokens.clear();
    for (uint32_t j = n; j > 0; j = nodes[j].From) {
      const Node& node = nodes[j];
      chunkTokens.push_back(
          {node.Distance, node.Length, node.Length ? uint8_t(0) : buffer_[p0 + j - 1 - base_]});
    }
    tokens.insert(tokens.end(), chunkTokens.rbegin(), chunkTokens.rend());
    state_ = nodes[n].State;
    p0 += n;
  }
  pos_ = p0;
}

// The match finders of every kind (buckets, chains, trees) on the same data: every match they
// report is real, lies in the stream and the window, and comes longest last; the nearest repeat of
// a phrase is found; positions keep working after a rebase.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pack/lz_match_finder.hpp"
#include "unpack/lz_tables.hpp"

namespace {

struct FinderCase {
  const char* Name;
  LzMatchFinderSetup Setup;
};

const FinderCase kCases[] = {
    {"buckets, 2 ways", {LzMatchFinderKind::Buckets, 16, 4, 2, 16, 8}},
    {"buckets, 8 ways", {LzMatchFinderKind::Buckets, 14, 4, 8, 48, 24}},
    {"chains, 3-byte hash", {LzMatchFinderKind::Chains, 14, 3, 64, 192, 64}},
    {"tree", {LzMatchFinderKind::Tree, 14, 3, 48, 257, 128}},
};

// Text-like data: phrases from a small vocabulary, so matches of every length
// and distance occur.
std::vector<uint8_t> Phrases(size_t size, unsigned seed) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ",  "delta ", "epsilon ",
                                       "zeta\n", "eta, ", "theta. ", "iota "};
  std::mt19937 random(seed);
  std::vector<uint8_t> data;
  while (data.size() < size) {
    const char* w = kWords[random() % 9];
    data.insert(data.end(), w, w + strlen(w));
  }
  data.resize(size);
  return data;
}

// Runs the finder over data (positions start at base), checking each match.
void CheckAllMatches(const LzMatchFinderSetup& setup, const std::vector<uint8_t>& data,
                     uint32_t base, uint32_t minPos) {
  LzMatchFinder finder(setup);
  finder.SetBuffer(data.data(), base);
  LzMatch out[HashChainMatchFinder::kMaxMatches];
  size_t found = 0;
  for (uint32_t i = 0; i + 1 < data.size(); ++i) {
    const uint32_t pos = base + i;
    const uint32_t available = static_cast<uint32_t>(data.size()) - i;
    const uint32_t maxLength = available < 257 ? available : 257;
    int n = finder.Find(pos, maxLength, available, minPos, out);
    uint32_t previous = 0;
    for (int k = 0; k < n; ++k) {
      ASSERT_GT(out[k].Length, previous) << "at " << i;
      previous = out[k].Length;
      ASSERT_LE(out[k].Length, maxLength);
      ASSERT_GE(out[k].Distance, 1u);
      ASSERT_LE(out[k].Distance, pos - minPos) << "before the stream's start at " << i;
      ASSERT_LT(out[k].Distance, lz::kWindowSize);
      ASSERT_EQ(0, memcmp(&data[i], &data[i - out[k].Distance], out[k].Length)) << "at " << i;
    }
    found += n > 0 ? 1 : 0;
  }
  EXPECT_GT(found, data.size() / 2) << "text of a few words repeats almost everywhere";
}

TEST(MatchFinders, ReportOnlyRealMatchesLongestLast) {
  const std::vector<uint8_t> data = Phrases(200000, 7);
  for (const FinderCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    CheckAllMatches(c.Setup, data, 1, 1);
    // A stream that starts inside the buffer: nothing before it is used.
    CheckAllMatches(c.Setup, data, 1, 50000);
  }
}

TEST(MatchFinders, FindTheNearestRepeatOfAPhrase) {
  // Noise with one 100-byte phrase repeated 5000 bytes later.
  std::mt19937 random(3);
  std::vector<uint8_t> data(20000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  memcpy(&data[15000], &data[10000], 100);
  for (const FinderCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    LzMatchFinder finder(c.Setup);
    finder.SetBuffer(data.data(), 1);
    for (uint32_t i = 0; i < 15000; ++i) finder.Insert(1 + i, 20000 - i);
    LzMatch out[HashChainMatchFinder::kMaxMatches];
    int n = finder.Find(1 + 15000, 257, 5000, 1, out);
    ASSERT_GT(n, 0);
    EXPECT_EQ(5000u, out[n - 1].Distance);
    EXPECT_GE(out[n - 1].Length, 100u);
  }
}

TEST(MatchFinders, RebaseKeepsThePositions) {
  std::vector<uint8_t> data = Phrases(4000, 11);
  for (const FinderCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    LzMatchFinder finder(c.Setup);
    const uint32_t base = 1000001;
    finder.SetBuffer(data.data(), base);
    for (uint32_t i = 0; i < 3000; ++i) finder.Insert(base + i, 4000 - i);
    finder.Rebase(1000000);
    finder.SetBuffer(data.data(), 1);
    LzMatch before[HashChainMatchFinder::kMaxMatches];
    int n = finder.Find(1 + 3000, 257, 1000, 1, before);
    ASSERT_GT(n, 0);
    EXPECT_EQ(0, memcmp(&data[3000], &data[3000 - before[n - 1].Distance], before[n - 1].Length));
  }
}

}  // namespace

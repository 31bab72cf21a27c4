// The LZ encoder of packed streams (versions 29/36 decode them): blocks of
// Huffman-coded literals and matches over the 4 MiB window, each block with
// its own tables (sent as changes to the previous ones when that is smaller).
//
// Use: one LzEncoder per packed stream. EncodeEntry(read, sink, solid) for
// each entry; with solid the entry continues the previous entry's stream
// (window, recent distances, last match and table memory), as the decoder
// does for entries with the solid flag. Memory is bounded: the window, one
// block of input and the match finder, whatever the size of the entry.
//
// PPM blocks plug in at block boundaries: every block here starts with a
// byte-aligned table section, so a PPM block (header bit 15, see
// pack/ppm_encoder.hpp) can take the place of one; an LZ block after it
// starts with a table section again (the PPM escape then 0 announces it).
// With UsePpm, blocks become PPM blocks (always, or where that is smaller
// than the LZ block; see pack/ppm_block_writer.hpp). Filter records:
// SetFilterRecords before EncodeEntry.
//
// Levels 1 (fastest) .. 5 (smallest): hash chains of growing depth with
// greedy (1) or lazy (2..4) parsing, and a cost-based optimal parse (5).
//
// The optimal parse works in two stages per block: the finder stage walks
// the block's positions and keeps every position's matches, the parse stage
// chooses among them. Which positions the finder is asked about depends on
// the data and the block boundaries only, so with SetThreads(2 or more) the
// finder stage of the next block runs on a helper thread while this block
// is parsed and coded; the packed bytes are the same for every thread count.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/archive_writer.hpp"
#include "pack/bit_writer.hpp"
#include "pack/helper_thread.hpp"
#include "pack/lz_match_finder.hpp"
#include "pack/lz_symbols.hpp"
#include "pack/ppm_block_writer.hpp"
#include "unpack/lz_tables.hpp"

struct LzLevel {
  int HashBits;
  int HashBytes;
  int Depth;
  uint32_t NiceLength;
  uint32_t GoodLength;  // a match this long cuts the rest of the search short
  int Lazy;             // 0 greedy, 1 one position of lookahead
  uint32_t LazyLimit;   // a match this long is taken without looking ahead
  bool Optimal;         // cost-based parse
  uint32_t BlockSize;
  LzMatchFinderKind Finder;  // buckets: Depth positions per hash; trees: Depth candidates a walk
};

// Parameters of level 1..5 (others are clamped).
LzLevel LzLevelParameters(int level);

class LzEncoder {
 public:
  explicit LzEncoder(int level);
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Encodes one entry: reads it to the end through read, hands the packed
  // bytes to sink. Returns false when reading failed (the packed data is then
  // incomplete).
  bool EncodeEntry(const EntryReader& read, const PackedSink& sink, bool solid);

  // Filter records for the next EncodeEntry only (see pack/filter_encoder.hpp):
  // each record is sent as main symbol 257 and its bytes right before the
  // entry's byte at At (offsets in the entry, increasing). No copy crosses a
  // record position.
  struct FilterRecordAt {
    uint64_t At = 0;
    std::vector<uint8_t> Bytes;
  };
  void SetFilterRecords(std::vector<FilterRecordAt> records) { records_ = std::move(records); }

  // Where EncodeEntry reports the bytes of each block it has packed
  // (nullptr: nowhere).
  void SetProgress(const PackProgress* progress) { progress_ = progress; }

  // Threads one entry may use: 2 or more runs the best level's match finder
  // on a helper thread, 1 (the default) packs on the caller's thread only.
  void SetThreads(int threads) { threads_ = threads; }

  // PPM blocks from the next EncodeEntry on (call before the first entry;
  // Mode::Never, the default, writes LZ blocks only).
  void UsePpm(const PpmUse& use);

  // Counts of the main symbols, the low-distance repeat symbol and the
  // table sections written so far (tests and statistics).
  struct Statistics {
    uint64_t MainSymbols[lz::kMainSymbols] = {};
    uint64_t LowDistanceRepeats = 0;
    uint64_t TableSections = 0;
    uint64_t DeltaTableSections = 0;
    uint64_t PpmBlocks = 0;  // PPM blocks kept (an open one counts once)
  };
  const Statistics& Stats() const { return stats_; }
  // When set, the tokens of every block are appended here (tests).
  std::vector<LzToken>* TokenLog = nullptr;

 private:
  // One block of the optimal parse: where it lies, where filter records
  // split it, and the matches the finder stage found for it (a count per
  // position asked about, in order, then the matches of all of them).
  struct OptimalBlock {
    uint32_t Start = 0;
    uint32_t End = 0;
    bool Last = false;  // the entry's last block
    std::vector<uint32_t> SegmentEnds;
    std::vector<uint8_t> Counts;
    std::vector<uint32_t> Matches;  // distance << 9 | length

    void Shift(uint32_t delta);
  };
  // Where the parse stage reads the next position's matches.
  struct MatchCursor {
    const uint8_t* Count;
    const uint32_t* Match;
  };

  void ResetStream();
  bool Fill(const EntryReader& read, uint32_t wanted);
  void Slide();
  // Moves all positions down; returns by how much.
  uint32_t Rebase();
  void ParseLazy(uint32_t blockEnd, std::vector<LzToken>& tokens);
  // The blocks of an entry at the best level (see the top of this file).
  bool EncodeOptimalBlocks(const EntryReader& read, const PackedSink& sink, BitWriter& out);
  // Sets out the block that starts at start (data filled).
  void PlanOptimalBlock(uint32_t start, OptimalBlock& block);
  // The finder stage: touches the finder and nextInsert_ only.
  void FindOptimalMatches(OptimalBlock& block);
  // The parse stage of one segment: touches all but those.
  void ParseOptimalBlock(uint32_t blockEnd, std::vector<LzToken>& tokens, MatchCursor& matches);
  void InsertUpTo(uint32_t end);
  // The tokens of the filter records that go before the byte at pos_.
  void SendRecordsHere(std::vector<LzToken>& tokens);
  // Codes the block that began at blockStart (ends at pos_) and hands its
  // bytes to sink.
  void WriteBlock(const std::vector<LzToken>& tokens, uint32_t blockStart, bool last,
                  BitWriter& out, const LzCoderState& start, const PackedSink& sink);
  // Drops the entry's records and sends the last bits.
  void EndEntry(BitWriter& out, const PackedSink& sink);
  void EncodeBlock(const std::vector<LzToken>& tokens, bool last, BitWriter& out);
  // The block of tokens (its blockBytes bytes start at data) as LZ or PPM, as
  // UsePpm asked.
  void EncodeChosenBlock(const std::vector<LzToken>& tokens, const uint8_t* data,
                         uint32_t blockBytes, bool last, BitWriter& out, const LzCoderState& start,
                         const PackedSink& sink);

  std::vector<FilterRecordAt> records_;
  size_t nextRecord_ = 0;     // the next record to send
  size_t plannedRecord_ = 0;  // the next record no planned block reaches
  const PackProgress* progress_ = nullptr;
  uint32_t entryStart_ = 0;
  uint32_t hardEnd_ = 0;  // no copy may reach past this position (a record or the data end)

  LzLevel level_;
  LzMatchFinder finder_;
  ZeroedArray<uint8_t> buffer_;
  uint32_t capacity_ = 0;
  uint32_t base_ = 1;        // absolute position of buffer_[0]
  uint32_t filled_ = 0;      // valid bytes in buffer_
  uint32_t pos_ = 1;         // absolute position of the next byte to encode
  uint32_t minPos_ = 1;      // first absolute position of the stream
  uint32_t nextInsert_ = 1;  // next position to insert into the finder
  bool eof_ = false;
  LzCoderState state_;
  uint8_t previousLengths_[lz::kTableLengthsTotal] = {};
  // Code lengths of the last block, the cost model of the optimal parse.
  uint8_t lastLengths_[lz::kTableLengthsTotal] = {};
  bool haveLastLengths_ = false;
  Statistics stats_;
  PpmUse ppmUse_;
  std::unique_ptr<PpmBlockWriter> ppm_;
  int threads_ = 1;
  std::unique_ptr<HelperThread> helper_;  // made at the first entry that uses it
  OptimalBlock optimalBlocks_[2];         // the block parsed and the one found ahead
};

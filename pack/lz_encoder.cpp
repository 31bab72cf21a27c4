// Streaming, blocks and the lazy parse of the LZ encoder, and the block loop
// of the optimal parse (its finder stage a block ahead of its parse stage).
// The optimal parse is in parser_optimal.cpp, the block coder in
// lz_block_coder.cpp.
#include "pack/lz_encoder.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Input kept ahead of a block so that matches crossing its end are found.
constexpr uint32_t kLookahead = 1024;
// Room in the buffer beyond the window and the blocks in work: the window is
// moved down once this much has been read, not at every block.
constexpr uint32_t kSlideRoom = uint32_t(4) << 20;
// Absolute positions are moved down before they come near 2^32.
constexpr uint32_t kRebaseAt = 0xE0000000u;

}  // namespace

LzLevel LzLevelParameters(int level) {
  switch (level <= 1 ? 1 : level >= 5 ? 5 : level) {
    case 1:
      return {16, 4, 2, 16, 8, 0, 0, false, 1u << 18, LzMatchFinderKind::Buckets};
    case 2:
      return {17, 4, 4, 32, 16, 1, 16, false, 1u << 18, LzMatchFinderKind::Buckets};
    case 3:
      return {17, 4, 8, 48, 24, 1, 32, false, 1u << 18, LzMatchFinderKind::Buckets};
    case 4:
      return {19, 3, 64, 192, 64, 1, 128, false, 1u << 18, LzMatchFinderKind::Chains};
    default:
      return {20, 3, 48, 257, 128, 1, 257, true, 1u << 17, LzMatchFinderKind::Tree};
  }
}

LzEncoder::LzEncoder(int level)
    : level_(LzLevelParameters(level)),
      finder_({level_.Finder, level_.HashBits, level_.HashBytes, level_.Depth, level_.NiceLength,
               level_.GoodLength}) {
  // The optimal parse finds the matches of the next block while it parses
  // this one: two blocks ahead of the window.
  capacity_ = lz::kWindowSize + 2 * level_.BlockSize + 2 * kLookahead + kSlideRoom;
  buffer_ = MakeZeroedArray<uint8_t>(capacity_ + 16);
  finder_.SetBuffer(buffer_.get(), base_);
}

LzEncoder::~LzEncoder() = default;

void LzEncoder::ResetStream() {
  // Old positions stay in the finder but lie below minPos_ and are never used.
  base_ = pos_;
  filled_ = 0;
  minPos_ = pos_;
  nextInsert_ = pos_;
  state_ = LzCoderState();
  memset(previousLengths_, 0, sizeof(previousLengths_));
  // The cost model starts afresh too: a stream that is not solid packs the
  // same whatever the encoder packed before (entries may be packed on
  // worker threads, each with its own encoder).
  haveLastLengths_ = false;
  finder_.SetBuffer(buffer_.get(), base_);
}

void LzEncoder::Slide() {
  uint32_t keepFrom = pos_ - base_ > lz::kWindowSize ? pos_ - lz::kWindowSize : base_;
  if (keepFrom == base_) return;
  uint32_t drop = keepFrom - base_;
  memmove(buffer_.get(), buffer_.get() + drop, filled_ - drop);
  filled_ -= drop;
  base_ = keepFrom;
  finder_.SetBuffer(buffer_.get(), base_);
}

bool LzEncoder::Fill(const EntryReader& read, uint32_t wanted) {
  while (!eof_ && base_ + filled_ < wanted) {
    if (filled_ == capacity_) Slide();
    int64_t got = read(buffer_.get() + filled_, capacity_ - filled_);
    if (got < 0) return false;
    if (got == 0) eof_ = true;
    filled_ += static_cast<uint32_t>(got);
  }
  return true;
}

void LzEncoder::InsertUpTo(uint32_t end) {
  if (end <= nextInsert_) return;
  finder_.InsertRange(nextInsert_, end, base_ + filled_);
  nextInsert_ = end;
}

namespace {

struct Candidate {
  uint32_t Length = 0;
  uint32_t Distance = 0;
  int Gain = 0;  // estimated bits saved against literals
};

// Rough bit costs for the lazy parse (no statistics).
constexpr int kLiteralBits = 7;

int NewDistanceCost(uint32_t length, uint32_t distance) {
  if (length == lz::kShortDistanceLength) {
    return 8 + lz::kShortDistanceBits[ShortDistanceSlot(distance - 1)];
  }
  uint32_t v = length - LongDistanceBonus(distance) - lz::kMatchMinLength;
  return 7 + lz::kLengthBits[LengthSlot(v)] + 5 +
         lz::kDistanceSlots.Bits[DistanceSlot(distance - 1)];
}

int RecentCost(int index, uint32_t length, const LzCoderState& state) {
  if (index == 0 && state.IsRepeatLast(length, state.Recent[0])) return 3;
  return 6 + index + lz::kLengthBits[LengthSlot(length - lz::kRepeatMinLength)];
}

}  // namespace

void LzEncoder::ParseLazy(uint32_t blockEnd, std::vector<LzToken>& tokens) {
  const uint32_t dataEnd = base_ + filled_;
  LzMatch matches[HashChainMatchFinder::kMaxMatches];

  auto best = [&](uint32_t p) {
    Candidate c;
    const uint32_t avail = dataEnd - p;
    const uint32_t maxLen = std::min(kLzMaxLength, hardEnd_ - p);
    InsertUpTo(p);
    int n = finder_.Find(p, maxLen, avail, minPos_, matches);
    nextInsert_ = p + 1;
    if (maxLen < 2) return c;
    const uint8_t* cur = buffer_.get() + (p - base_);
    for (int i = 0; i < lz::kRecentDistances; ++i) {
      uint32_t d = state_.Recent[i];
      if (d == 0 || d > p - minPos_) continue;
      const uint8_t* from = cur - d;
      if (from[0] != cur[0] || from[1] != cur[1]) continue;  // shorter than 2
      uint32_t len = CommonLength(from, cur, maxLen);
      if (len < 2) continue;
      int gain = int(len) * kLiteralBits - RecentCost(i, len, state_);
      if (gain > c.Gain) c = {len, d, gain};
    }
    for (int k = n - 1; k >= 0 && k >= n - 3; --k) {
      uint32_t len = matches[k].Length;
      uint32_t d = matches[k].Distance;
      if (state_.RecentIndex(d) >= 0 || !NewDistanceFits(len, d)) continue;
      int gain = int(len) * kLiteralBits - NewDistanceCost(len, d);
      if (gain > c.Gain) c = {len, d, gain};
    }
    return c;
  };

  Candidate next;
  bool haveNext = false;
  uint32_t p = pos_;
  while (p < blockEnd) {
    Candidate c = haveNext ? next : best(p);
    haveNext = false;
    if (c.Length == 0) {
      tokens.push_back({0, 0, buffer_[p - base_]});
      ++p;
      continue;
    }
    if (level_.Lazy && c.Length < level_.LazyLimit && p + 1 < hardEnd_) {
      next = best(p + 1);
      if (next.Gain > c.Gain + kLiteralBits / 2) {
        tokens.push_back({0, 0, buffer_[p - base_]});
        ++p;
        haveNext = true;
        continue;
      }
    }
    tokens.push_back({c.Distance, static_cast<uint16_t>(c.Length), 0});
    state_.Apply(c.Length, c.Distance);
    p += c.Length;
    InsertUpTo(p);
  }
  pos_ = p;
}

uint32_t LzEncoder::Rebase() {
  // Everything the finder may still use lies at or after base_, which is at
  // most capacity_ before pos_. The finders keep positions in slots by their
  // place in the window, so the shift is a whole number of windows, and it
  // depends on pos_ alone, whatever the buffer held.
  const uint32_t delta = (pos_ - capacity_ - 1) & ~lz::kWindowMask;
  base_ -= delta;
  pos_ -= delta;
  nextInsert_ -= delta;
  entryStart_ -= delta;
  minPos_ = minPos_ > delta ? minPos_ - delta : 1;
  finder_.Rebase(delta);
  finder_.SetBuffer(buffer_.get(), base_);
  return delta;
}

void LzEncoder::UsePpm(const PpmUse& use) {
  ppmUse_ = use;
  ppm_.reset(use.When == PpmUse::Mode::Never ? nullptr : new PpmBlockWriter(use));
}

void LzEncoder::EncodeChosenBlock(const std::vector<LzToken>& tokens, const uint8_t* data,
                                  uint32_t blockBytes, bool last, BitWriter& out,
                                  const LzCoderState& start, const PackedSink& sink) {
  const PpmBlockWriter::RecordBytes records = [this](uint32_t i) -> const std::vector<uint8_t>& {
    return records_[i].Bytes;
  };
  const PpmBlockEnd end = last ? PpmBlockEnd::EntryEnd : PpmBlockEnd::NextLz;
  auto sendPpm = [&] {
    // PPM output never moves: LZ blocks before it are complete and padded.
    out.AlignToByte();
    std::vector<uint8_t> lzBytes = out.TakeBytes();
    if (!lzBytes.empty()) sink(lzBytes.data(), lzBytes.size());
    std::vector<uint8_t>& bytes = ppm_->Bytes();
    if (!bytes.empty()) sink(bytes.data(), bytes.size());
    bytes.clear();
  };

  if (ppmUse_.When == PpmUse::Mode::Always) {
    // PPM copies leave the decoder's recent distances as they were.
    if (!ppm_->BlockOpen()) stats_.PpmBlocks++;
    ppm_->Encode(data, tokens, records, last ? PpmBlockEnd::EntryEnd : PpmBlockEnd::Open);
    state_ = start;
    sendPpm();
    return;
  }

  // The smaller of both, where PPM saves enough: the LZ block is written,
  // then taken back for the PPM block (its tables never reach the decoder).
  const BitWriter savedOut = out;
  uint8_t savedLengths[lz::kTableLengthsTotal];
  memcpy(savedLengths, previousLengths_, sizeof(savedLengths));
  const Statistics savedStats = stats_;
  const uint64_t before = out.BitCount();
  EncodeBlock(tokens, last, out);
  const uint64_t lzBits = out.BitCount() - before;
  ppm_->Try(data, tokens, records, end);
  const uint64_t padBits = (8 - before % 8) % 8;
  const uint64_t ppmBits = padBits + 8 * uint64_t(ppm_->TryBytes().size());
  if (!PpmBlockPays(lzBits, ppmBits, blockBytes, ppmUse_)) {
    ppm_->Drop();
    return;
  }
  out = savedOut;
  memcpy(previousLengths_, savedLengths, sizeof(savedLengths));
  stats_ = savedStats;
  stats_.PpmBlocks++;
  state_ = start;
  ppm_->Keep();
  sendPpm();
}

void LzEncoder::WriteBlock(const std::vector<LzToken>& tokens, uint32_t blockStart, bool last,
                           BitWriter& out, const LzCoderState& start, const PackedSink& sink) {
  // The block kept its working state in state_; the coder replays it.
  state_ = start;
  if (ppm_) {
    EncodeChosenBlock(tokens, buffer_.get() + (blockStart - base_), pos_ - blockStart, last, out,
                      start, sink);
  } else {
    EncodeBlock(tokens, last, out);
  }
  std::vector<uint8_t> bytes = out.TakeBytes();
  if (!bytes.empty()) sink(bytes.data(), bytes.size());
  if (progress_ != nullptr && *progress_) (*progress_)(pos_ - blockStart);
}

void LzEncoder::SendRecordsHere(std::vector<LzToken>& tokens) {
  while (nextRecord_ < records_.size() &&
         uint64_t(pos_ - entryStart_) == records_[nextRecord_].At) {
    tokens.push_back({static_cast<uint32_t>(nextRecord_), kFilterRecordToken, 0});
    ++nextRecord_;
  }
}

bool LzEncoder::EncodeEntry(const EntryReader& read, const PackedSink& sink, bool solid) {
  if (!solid) {
    ResetStream();
    if (ppm_) ppm_->NonSolidStart();
  }
  eof_ = false;
  nextRecord_ = 0;
  entryStart_ = pos_;
  BitWriter out;
  if (level_.Optimal) {
    if (!EncodeOptimalBlocks(read, sink, out)) return false;
    EndEntry(out, sink);
    return true;
  }
  std::vector<LzToken> tokens;
  tokens.reserve(level_.BlockSize);
  for (;;) {
    if (pos_ >= kRebaseAt) Rebase();
    if (!Fill(read, pos_ + level_.BlockSize + kLookahead)) return false;
    const uint32_t dataEnd = base_ + filled_;
    const uint32_t blockEnd = std::min(pos_ + level_.BlockSize, dataEnd);
    const uint32_t blockStart = pos_;
    tokens.clear();
    // The block keeps its working state in state_; the coder replays it.
    LzCoderState start = state_;
    do {
      // Parse up to the next filter record, send it, go on.
      uint32_t segmentEnd = blockEnd;
      hardEnd_ = dataEnd;
      if (nextRecord_ < records_.size() &&
          records_[nextRecord_].At <= uint64_t(dataEnd - entryStart_)) {
        hardEnd_ = entryStart_ + static_cast<uint32_t>(records_[nextRecord_].At);
        segmentEnd = std::min(segmentEnd, hardEnd_);
      }
      ParseLazy(segmentEnd, tokens);
      SendRecordsHere(tokens);
    } while (pos_ < blockEnd);
    // Records past the end of the data are dropped.
    const bool last = eof_ && pos_ == dataEnd;
    WriteBlock(tokens, blockStart, last, out, start, sink);
    if (last) break;
  }
  EndEntry(out, sink);
  return true;
}

void LzEncoder::EndEntry(BitWriter& out, const PackedSink& sink) {
  records_.clear();
  out.AlignToByte();
  std::vector<uint8_t> bytes = out.TakeBytes();
  if (!bytes.empty()) sink(bytes.data(), bytes.size());
}

void LzEncoder::OptimalBlock::Shift(uint32_t delta) {
  Start -= delta;
  End -= delta;
  for (uint32_t& end : SegmentEnds) end -= delta;
}

void LzEncoder::PlanOptimalBlock(uint32_t start, OptimalBlock& block) {
  const uint32_t dataEnd = base_ + filled_;
  block.Start = start;
  block.End = std::min(start + level_.BlockSize, dataEnd);
  // Records past the end of the data are dropped.
  block.Last = eof_ && block.End == dataEnd;
  // Segments end at the block's end and at every record in it.
  block.SegmentEnds.clear();
  uint32_t p = start;
  do {
    uint32_t segmentEnd = block.End;
    if (plannedRecord_ < records_.size() &&
        records_[plannedRecord_].At <= uint64_t(dataEnd - entryStart_)) {
      segmentEnd =
          std::min(segmentEnd, entryStart_ + static_cast<uint32_t>(records_[plannedRecord_].At));
    }
    block.SegmentEnds.push_back(segmentEnd);
    p = segmentEnd;
    while (plannedRecord_ < records_.size() &&
           uint64_t(p - entryStart_) == records_[plannedRecord_].At) {
      ++plannedRecord_;
    }
  } while (p < block.End);
}

bool LzEncoder::EncodeOptimalBlocks(const EntryReader& read, const PackedSink& sink,
                                    BitWriter& out) {
  if (threads_ > 1 && HelperThread::Available() && !helper_) helper_.reset(new HelperThread);
  HelperThread* const helper = threads_ > 1 ? helper_.get() : nullptr;
  std::vector<LzToken> tokens;
  tokens.reserve(level_.BlockSize);
  OptimalBlock* block = &optimalBlocks_[0];
  OptimalBlock* ahead = &optimalBlocks_[1];
  plannedRecord_ = 0;
  if (pos_ >= kRebaseAt) Rebase();
  if (!Fill(read, pos_ + level_.BlockSize + kLookahead)) return false;
  PlanOptimalBlock(pos_, *block);
  FindOptimalMatches(*block);
  for (;;) {
    // Between blocks nothing runs beside this thread: the buffer may move.
    if (pos_ >= kRebaseAt) block->Shift(Rebase());
    const bool more = !block->Last;
    if (more) {
      if (!Fill(read, block->End + level_.BlockSize + kLookahead)) return false;
      PlanOptimalBlock(block->End, *ahead);
      // Both stages only read the buffer from here until Wait.
      const auto find = [this, ahead] { FindOptimalMatches(*ahead); };
      if (helper != nullptr) {
        helper->Start(find);
      } else {
        find();
      }
    }
    tokens.clear();
    const LzCoderState start = state_;
    MatchCursor cursor = {block->Counts.data(), block->Matches.data()};
    for (const uint32_t segmentEnd : block->SegmentEnds) {
      ParseOptimalBlock(segmentEnd, tokens, cursor);
      SendRecordsHere(tokens);
    }
    WriteBlock(tokens, block->Start, block->Last, out, start, sink);
    if (helper != nullptr && more) helper->Wait();
    if (!more) return true;
    std::swap(block, ahead);
  }
}

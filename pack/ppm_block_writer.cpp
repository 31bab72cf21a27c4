/*
 * Turns the LZ encoder's tokens into PPM block bytes. Code walks the tokens over the data they
 * cover. It sends literals and short repeats through the model as characters, merges consecutive
 * matches at one distance into repeats for SendRepeat, and writes filter records as a command
 * followed by raw bytes. Encode codes onto the persistent model_ and appends to bytes_. Try codes
 * onto trial_, a fresh copy of model_, into tryBytes_. Keep swaps that copy in as the model; Drop
 * only discards its bytes.
 */
#include "pack/ppm_block_writer.hpp"

#include <algorithm>

#include "unpack/ppm_tables.hpp"

namespace {

// The rarest byte value of data (the lowest value among equals).
int RarestByte(const uint8_t* data, size_t size, const int current, bool* rarer) {
  // Ties keep the lower value, because only a strictly smaller count replaces best; if every value
  // occurs except 0 and 7, the result is 0.
  size_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) counts[data[i]]++;
  int best = 0;
  for (int c = 1; c < 256; ++c) {
    if (counts[c] < counts[best]) best = c;
  }
  *rarer = counts[best] < counts[current];
  return best;
}

}  // namespace

bool PpmBlockPays(uint64_t lzBits, uint64_t ppmBits, uint64_t bytes, const PpmUse& use) {
  // The early return also keeps the unsigned subtraction below from wrapping. Example: a 4096-byte
  // block at 96 bits per KiB must save at least 384 bits, since 384 * 1024 >= 4096 * 96.
  if (ppmBits >= lzBits) return false;
  return (lzBits - ppmBits) * 1024 >= bytes * use.MinSavedBitsPerKiB;
}

PpmBlockWriter::PpmBlockWriter(const PpmUse& use)
    : use_(use), model_(new PpmEncoder()), trial_(new PpmEncoder()) {}

void PpmBlockWriter::NonSolidStart() {
  model_->NonSolidStart();
  open_ = false;
}

void PpmBlockWriter::Encode(const uint8_t* data, const std::vector<LzToken>& tokens,
                            const RecordBytes& records, PpmBlockEnd end) {
  // open_ lets an Open-ended block continue across calls without a second header.
  Code(*model_, &bytes_, data, tokens, records, end, &open_, use_.Order);
}

void PpmBlockWriter::Try(const uint8_t* data, const std::vector<LzToken>& tokens,
                         const RecordBytes& records, PpmBlockEnd end) {
  // Every trial starts from the same model_ state, and the local open forces its own block header.
  const auto tryAt = [&](int order) {
    trial_->CopyFrom(*model_);
    tryBytes_.clear();
    bool open = false;
    Code(*trial_, &tryBytes_, data, tokens, records, end, &open, order);
  };
  // A model that starts here keeps its order for all its blocks. Data that
  // long contexts do not predict (sampled sound, noise) packs smaller at a
  // low order, and decodes faster with fewer contexts to escape from. The low
  // order goes first: the asked one mostly wins, and its trial is then the
  // one left standing.
  const bool tryLow = model_->NeedsReset() && use_.LowOrder > 0 && use_.LowOrder < use_.Order;
  std::vector<uint8_t> low;
  if (tryLow) {
    tryAt(use_.LowOrder);
    low.swap(tryBytes_);
  }
  tryAt(use_.Order);
  // When the low order is strictly smaller, it is coded again so that trial_ and tryBytes_, which
  // now hold the asked order's result, match the bytes that Keep will take.
  if (tryLow && low.size() < tryBytes_.size()) tryAt(use_.LowOrder);
}

void PpmBlockWriter::Keep() {
  // The old model becomes trial_ and is overwritten by the next Try's CopyFrom.
  std::swap(model_, trial_);
  bytes_.insert(bytes_.end(), tryBytes_.begin(), tryBytes_.end());
  tryBytes_.clear();
}

void PpmBlockWriter::Drop() {
  // model_ was never touched by Try, so clearing the bytes restores the state before Try.
  tryBytes_.clear();
}

void PpmBlockWriter::SendRepeat(PpmEncoder& encoder, const uint8_t* at, uint32_t distance,
                                uint32_t length) {
  const bool run = distance == 1;
  const uint32_t least = run ? ppm::kRunMinLength : ppm::kCopyMinLength;
  const uint32_t most = run ? ppm::kRunMaxLength : ppm::kCopyMaxLength;
  const bool worth =
      run ? length >= use_.RunMin : length >= use_.MatchMin && distance <= ppm::kCopyMaxDistance;
  // A run with least 32 and most 287, length 300: the first chunk of 287 would leave 13 < 32, so
  // it shrinks to 268 and the rest, 32, goes as a second command.
  if (worth) {
    while (length >= least) {
      uint32_t chunk = std::min(length, most);
      // Leave no remainder too short for a command of its own.
      if (length - chunk != 0 && length - chunk < least) chunk = length - least;
      encoder.EncodeMatch(distance, chunk);
      at += chunk;
      length -= chunk;
    }
  }
  // What is left after the loop is shorter than least (or is the whole repeat when it is not worth
  // a command). It goes out as characters taken from the data itself.
  encoder.EncodeBytes(at, length);
}

void PpmBlockWriter::Code(PpmEncoder& encoder, std::vector<uint8_t>* out, const uint8_t* data,
                          const std::vector<LzToken>& tokens, const RecordBytes& records,
                          PpmBlockEnd end, bool* open, int order) {
  if (!*open) {
    PpmBlockOptions options;
    options.Order = order;
    options.MemoryMiB = use_.MemoryMiB;
    // The escape character may change only where a new model starts. size counts the data bytes
    // the tokens cover: 1 per literal, Length per match, none for filter records.
    if (encoder.NeedsReset()) {
      size_t size = 0;
      for (const LzToken& t : tokens) {
        if (t.Length != kFilterRecordToken) size += t.Length == 0 ? 1 : t.Length;
      }
      bool rarer = false;
      int escape = RarestByte(data, size, encoder.Escape(), &rarer);
      if (rarer) options.NewEscape = escape;
    }
    encoder.StartBlock(out, options);
    *open = true;
  }

  // Consecutive matches at one distance form one repeat.
  uint32_t repeatDistance = 0, repeatLength = 0;
  const uint8_t* repeatAt = data;
  const uint8_t* p = data;
  auto flush = [&] {
    if (repeatLength != 0) SendRepeat(encoder, repeatAt, repeatDistance, repeatLength);
    repeatLength = 0;
  };
  // Pending literals are the span [literalsFrom, p); sendLiterals does not advance literalsFrom,
  // so each caller resets it.
  const uint8_t* literalsFrom = p;
  auto sendLiterals = [&] {
    encoder.EncodeBytes(literalsFrom, static_cast<size_t>(p - literalsFrom));
  };
  for (const LzToken& t : tokens) {
    if (t.Length == 0) {
      // A literal ends the pending repeat; the repeat precedes it in the data, so it is flushed
      // before p moves past the literal.
      flush();
      ++p;
      continue;
    }
    if (t.Length == kFilterRecordToken) {
      // A filter record covers no data bytes. Anything pending goes out first so the command keeps
      // its place in the stream.
      sendLiterals();
      flush();
      encoder.EncodeCommand(ppm::kCommandFilter);
      for (uint8_t b : records(t.Distance)) encoder.EncodeRaw(b);
      literalsFrom = p;
      continue;
    }
    sendLiterals();
    // A match at another distance closes the repeat that is being built.
    if (repeatLength != 0 && t.Distance != repeatDistance) flush();
    if (repeatLength == 0) {
      repeatDistance = t.Distance;
      repeatAt = p;
    }
    // Two matches of 20 at distance 1 make a repeat of 40, which reaches RunMin 32 and becomes one
    // run command where neither alone would.
    repeatLength += t.Length;
    p += t.Length;
    literalsFrom = p;
  }
  sendLiterals();
  flush();

  // Open writes no end, so the block and open stay live for the next call.
  if (end == PpmBlockEnd::NextLz) {
    encoder.EndBlock();
    *open = false;
  } else if (end == PpmBlockEnd::EntryEnd) {
    encoder.EndEntry();
    *open = false;
  }
}

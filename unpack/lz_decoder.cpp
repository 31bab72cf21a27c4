// LzDecoder: entry start, the main loop with its refill and flush checks,
// block ends, PPM block steps, window output, and the seams for PPM blocks and
// filter records. The symbol loop itself is in lz_decoder_run.cpp and the
// code-length section in lz_decoder_tables.cpp.
#include "unpack/lz_decoder.hpp"

#include <cstring>

#include "crypt/cpu_features.hpp"
#include "platform/heap.hpp"
#include "unpack/ppm_tables.hpp"

using lz::kWindowMask;
using lz::kWindowSize;

namespace {

// The window is flushed before a symbol when fewer than this many bytes are
// left before unflushed output: no LZ symbol writes more.
constexpr uint32_t kFlushMargin = lz::kMaxLzMatchLength;

}  // namespace

// Binds Input to the same DecoderIo as the output. The BMI2 choice is made once here and read by
// DecodeLzRun on every run.
LzDecoder::LzDecoder(DecoderIo& io) : Io(io), Input(&io) {
#if ZOF_LZ_BMI2_PATH
  UseBmi2 = GetCpuFeatures().bmi2;
#endif
}

LzDecoder::~LzDecoder() {
  // Frees with the same size that AllocateWindow asked for, slack included.
  if (Window != nullptr) FreeLargeBlock(Window, kWindowSize + kWindowSlack);
}

void LzDecoder::AllocateWindow() {
  if (Window == nullptr) {
    // In large pages where the system has them: matches reach anywhere in
    // the 4 MiB, and fewer pages mean fewer address-translation misses.
    Window = static_cast<uint8_t*>(AllocateLargeOrStop(kWindowSize + kWindowSlack));
    // Positions never written read as zeros (a damaged first entry can refer
    // to them).
    memset(Window, 0, kWindowSize + kWindowSlack);
  }
  // Runs even when the window already exists, so a second call resets the stream state but keeps
  // the buffer.
  StartNonSolid();
}

void LzDecoder::StartNonSolid() {
  // Forces ReadCodeLengths on the next Decode, even for a solid entry.
  TablesValid = false;
  for (uint32_t& d : RecentDistances) d = 0;
  PrevMatchDistance = 0;
  PrevMatchLength = 0;
  LowDistRepeat = 0;
  LastLowDist = 0;
  // All stored lengths go to zero and every table is rebuilt from them, so no code from an earlier
  // stream survives.
  memset(PreviousLengths, 0, sizeof(PreviousLengths));
  BuildTable(PreviousLengths + lz::kMainLengthsAt, lz::kMainSymbols, MainTable);
  BuildTable(PreviousLengths + lz::kDistanceLengthsAt, lz::kDistanceSymbols, DistanceTable);
  // Copies the quick lookups of MainTable and DistanceTable, so it must follow their builds.
  BuildWideQuickTables();
  BuildTable(PreviousLengths + lz::kLowDistanceLengthsAt, lz::kLowDistanceSymbols,
             LowDistanceTable);
  BuildTable(PreviousLengths + lz::kRepeatLengthLengthsAt, lz::kRepeatLengthSymbols,
             RepeatLengthTable);
  // WritePos equal to FlushedPos means nothing is waiting to be flushed.
  WritePos = 0;
  FlushedPos = 0;
  // The model may replace this escape value in StartPpmBlock.
  PpmEscape = 2;
  PpmBlock = false;
  DropAllFilters();
}

void LzDecoder::Decode(int version, bool solid) {
  if (version != 29 && version != 36) return;
  if (Window == nullptr) AllocateWindow();
  if (!solid) StartNonSolid();
  Input.Restart();
  Produced = 0;
  if (!Input.Refill()) return;
  // Code lengths are read for a non-solid entry, or for a solid one whose predecessor ended with
  // the flag for new tables.
  if ((!solid || !TablesValid) && !ReadCodeLengths()) return;
  // A false result (Blocked, or output past the unpacked size) skips the final flush.
  if (DecodeLoop()) FlushWindow();
}

bool LzDecoder::DecodeLoop() {
  for (;;) {
    WritePos &= kWindowMask;
    // A refill is due once BytePos passes Border. A failed refill means the input is used up,
    // which ends the entry with its flush.
    if (Input.BytePos > Input.Border && !Input.Refill()) return true;
    // The masked difference is the room before unflushed output. For example, FlushedPos 100 and
    // WritePos kWindowSize - 16 give 116, which is below kFlushMargin, so the window flushes.
    if (FlushedPos != WritePos && ((FlushedPos - WritePos) & kWindowMask) < kFlushMargin) {
      FlushWindow();
      if (Produced > UnpackedSize) return false;
    }
    if (PpmBlock) {
      if (!DecodePpmStep()) return true;
      continue;
    }
    switch (DecodeLzRun()) {
      case RunStop::Limit:
        break;
      case RunStop::EndOfBlock:
        if (!EndOfBlock()) return true;
        break;
      case RunStop::FilterRecord:
        if (!ReadFilterRecordFromLz()) return true;
        break;
      case RunStop::Blocked:
        return false;
    }
  }
}

bool LzDecoder::EndOfBlock() {
  uint32_t bits = Input.Peek16();
  bool newTables;
  bool endOfEntry;
  // With the first flag, 1 bit is consumed and new tables follow in this entry. Otherwise 2 bits
  // are consumed, the entry ends, and the second flag says whether the next entry brings tables.
  if (bits & lz::kEndNewTablesFlag) {
    Input.Skip(1);
    newTables = true;
    endOfEntry = false;
  } else {
    Input.Skip(2);
    newTables = (bits & lz::kEndNextHasTablesFlag) != 0;
    endOfEntry = true;
  }
  TablesValid = !newTables;
  // Returning false makes DecodeLoop return true, so the final flush still runs.
  if (endOfEntry) return false;
  return ReadCodeLengths();
}

bool LzDecoder::DecodePpmStep() {
  int c = DecodePpmChar();
  // Damage resets the model and leaves PPM mode, so the next solid entry starts without a PPM
  // block.
  if (c < 0) {
    ResetPpmModel();
    PpmBlock = false;
    return false;
  }
  if (c != PpmEscape) {
    PutByte(static_cast<uint8_t>(c));
    return true;
  }
  int command = DecodePpmChar();
  switch (command) {
    case ppm::kCommandNewTables:
      return ReadCodeLengths();
    case ppm::kCommandEndEntry:
    case -1:
      return false;
    case ppm::kCommandFilter:
      return ReadFilterRecordFromPpm();
    case ppm::kCommandCopy: {
      int d2 = DecodePpmChar();
      if (d2 < 0) return false;
      int d1 = DecodePpmChar();
      if (d1 < 0) return false;
      int d0 = DecodePpmChar();
      if (d0 < 0) return false;
      int l = DecodePpmChar();
      if (l < 0) return false;
      // The three bytes form a big-endian distance. For example, 1, 2, 3 give 65536 + 512 + 3 =
      // 66051, plus kCopyMinDistance.
      CopyString(static_cast<uint32_t>(d2) * 65536 + static_cast<uint32_t>(d1) * 256 +
                     static_cast<uint32_t>(d0) + ppm::kCopyMinDistance,
                 static_cast<uint32_t>(l) + ppm::kCopyMinLength);
      return true;
    }
    case ppm::kCommandRun: {
      int l = DecodePpmChar();
      if (l < 0) return false;
      // Distance 1 repeats the last byte l + kRunMinLength times.
      CopyString(1, static_cast<uint32_t>(l) + ppm::kRunMinLength);
      return true;
    }
    default:
      // Any other command writes the escape byte itself as a literal.
      PutByte(static_cast<uint8_t>(PpmEscape));
      return true;
  }
}

void LzDecoder::PutByte(uint8_t byte) {
  // There is no room test here: DecodeLoop flushes before every step when less than kFlushMargin
  // is left.
  Window[WritePos] = byte;
  WritePos = (WritePos + 1) & kWindowMask;
}

void LzDecoder::MakeRoom(uint32_t length) {
  // The test uses <= so that a copy never ends exactly at FlushedPos. For example, 5 bytes of room
  // and a length of 5 would make WritePos equal FlushedPos, which reads as an empty window.
  if (FlushedPos != WritePos && ((FlushedPos - WritePos) & kWindowMask) <= length) FlushWindow();
}

void LzDecoder::CopyString(uint32_t distance, uint32_t length) {
  MakeRoom(length);
  uint32_t src = (WritePos - distance) & kWindowMask;
  // The copy goes byte by byte, so a distance shorter than the length repeats the pattern.
  // Distance 1 with length 4 writes the last byte four times.
  for (uint32_t i = 0; i < length; ++i) {
    Window[WritePos] = Window[src];
    WritePos = (WritePos + 1) & kWindowMask;
    src = (src + 1) & kWindowMask;
  }
}

void LzDecoder::WriteLimited(const uint8_t* data, size_t count) {
  if (Produced < UnpackedSize) {
    uint64_t left = static_cast<uint64_t>(UnpackedSize - Produced);
    size_t n = left < count ? static_cast<size_t>(left) : count;
    if (n > 0) Io.WriteUnpacked(data, n);
  }
  // Produced counts every byte, dropped ones too, so DecodeLoop can see Produced > UnpackedSize.
  Produced += static_cast<int64_t>(count);
}

void LzDecoder::WriteWindow(uint32_t from, uint32_t to) {
  from &= kWindowMask;
  to &= kWindowMask;
  // A wrapped range is written in two parts. For example, from = kWindowSize - 10 and to = 5 write
  // 10 bytes, then 5. When from equals to, nothing is written.
  if (to < from) {
    WriteLimited(Window + from, kWindowSize - from);
    from = 0;
  }
  if (to > from) WriteLimited(Window + from, to - from);
}

// ---- PPM seams ----
// The model reads its block header and range-coded bytes straight from Input
// (byte-aligned); the model and its arena persist across blocks and entries.

bool LzDecoder::StartPpmBlock() {
  // The model gets the address of PpmEscape so that it can set the escape value for this block.
  return Ppm.StartBlock(&Input, &PpmEscape);
}

int LzDecoder::DecodePpmChar() {
  return Ppm.DecodeChar();
}

void LzDecoder::ResetPpmModel() {
  Ppm.Reset();
}

// ---- Filter seams ----
// Records go to the filter queue; a flush passes the window through it.

class LzDecoder::FilterSink final : public FilterOutput {
 public:
  explicit FilterSink(LzDecoder& decoder) : decoder_(decoder) {}
  void WriteWindow(uint32_t from, uint32_t to) override { decoder_.WriteWindow(from, to); }
  // Filter output is written in full, without the unpacked-size limit.
  void WriteFiltered(const uint8_t* data, uint32_t size) override {
    if (size > 0) decoder_.Io.WriteUnpacked(data, size);
    decoder_.Produced += size;
  }
  int64_t Produced() const override { return decoder_.Produced; }

 private:
  LzDecoder& decoder_;
};

bool LzDecoder::ReadFilterRecordFromLz() {
  uint32_t first = Input.ReadBits(8);
  // The low 3 bits of the first byte give lengths 1 to 6. A value of 7 takes the next byte plus 7,
  // and a value of 8 takes a 16-bit length.
  uint32_t length = (first & 7) + 1;
  if (length == 7) {
    length = Input.ReadBits(8) + 7;
  } else if (length == 8) {
    length = Input.ReadBits(16);
  }
  uint8_t* body = Filters.RecordBuffer();
  for (uint32_t i = 0; i < length; ++i) {
    // The buffer is refilled near its filled end. A failed refill stops the record only when bytes
    // after this one are still needed.
    if (Input.BytePos >= Input.Filled - 1 && !Input.Refill() && i + 1 < length) return false;
    body[i] = static_cast<uint8_t>(Input.ReadBits(8));
  }
  // Passes the current window positions so the queue can place the record's block relative to the
  // output.
  return Filters.AddRecord(first, body, length, WritePos, FlushedPos);
}

bool LzDecoder::ReadFilterRecordFromPpm() {
  int first = DecodePpmChar();
  if (first < 0) return false;
  uint32_t length = static_cast<uint32_t>(first & 7) + 1;
  if (length == 7) {
    int b = DecodePpmChar();
    if (b < 0) return false;
    length = static_cast<uint32_t>(b) + 7;
  } else if (length == 8) {
    int hi = DecodePpmChar();
    if (hi < 0) return false;
    int lo = DecodePpmChar();
    if (lo < 0) return false;
    // This is the same length rule as the LZ form, with the 16-bit length sent high byte first.
    length = static_cast<uint32_t>(hi) * 256 + static_cast<uint32_t>(lo);
  }
  uint8_t* body = Filters.RecordBuffer();
  for (uint32_t i = 0; i < length; ++i) {
    int c = DecodePpmChar();
    if (c < 0) return false;
    body[i] = static_cast<uint8_t>(c);
  }
  return Filters.AddRecord(static_cast<uint32_t>(first), body, length, WritePos, FlushedPos);
}

void LzDecoder::FlushWindow() {
  FilterSink sink(*this);
  // Filters.Flush may stop before WritePos when a filter block is not complete yet.
  FlushedPos = Filters.Flush(Window, FlushedPos, WritePos, sink);
}

void LzDecoder::DropAllFilters() {
  Filters.DropAll();
}

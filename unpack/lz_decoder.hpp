// The decoder of packed streams of versions 29 and 36: LZ blocks (Huffman-coded
// literals and matches over a 4 MiB window), PPM blocks and filter records.
//
// Use: construct once per extraction run on a DecoderIo, AllocateWindow()
// once, then per entry SetUnpackedSize() and Decode(version, solid). Damage
// is never reported; it shows as a short or wrong output (a CRC failure for
// the caller). The decoder never reads or writes outside its buffers.
//
// PPM blocks and filter records plug in through the private seam methods
// below (lz_decoder.cpp, sections "PPM seams" and "Filter seams"); the rest of
// the decoder knows nothing of the model or the filter queue:
//
// PPM (member `PpmModel Ppm`, unpack/ppm_model.hpp):
//   StartPpmBlock()   called by ReadCodeLengths when bit 15 of the block
//                     header is set, Input byte-aligned at the header byte
//                     (the flag bit belongs to that byte, nothing is skipped)
//                     and PpmBlock already true. The model reads its header
//                     and range-coded bytes with Input.NextByte() and may
//                     change PpmEscape.
//   DecodePpmChar()   the model's next character 0..255, or -1 on damage.
//   ResetPpmModel()   replaces the model by a fresh one (1 MiB, order 2).
//   DecodePpmStep() handles the escape commands (0 new block, 2 end,
//   3 filter record, 4 and 5 copies, literal escape) on top of these.
//
// Filters (member `FilterQueue Filters`, unpack/filter_queue.hpp):
//   ReadFilterRecordFromLz()   after main symbol 257; reads the record from
//                              Input, refilling as the record format needs.
//   ReadFilterRecordFromPpm()  after escape + 3; bytes from DecodePpmChar().
//                              Both return false for an invalid record, which
//                              ends the entry (after the final flush).
//   FlushWindow()              passes Window[FlushedPos..WritePos) to the
//                              output, running due filters, and leaves
//                              FlushedPos at the first byte not passed on.
//                              Plain runs go through WriteWindow() (limited
//                              to the unpacked size), filter output straight
//                              to Io.WriteUnpacked() with Produced += size.
//                              It may be called in the middle of a symbol run
//                              (with WritePos current), so it must use only
//                              the window positions and the output state.
//   DropAllFilters()           non-solid start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "unpack/bit_reader.hpp"
#include "unpack/decoder_io.hpp"
#include "unpack/filter_queue.hpp"
#include "unpack/huffman_table.hpp"
#include "unpack/lz_tables.hpp"
#include "unpack/ppm_model.hpp"

// The LZ symbol loop reads through a bit buffer as wide as a register: 64 bits
// on 64-bit targets, 32 bits on 32-bit ones (where 64-bit shifts take several
// instructions). ZOF_LZ_NARROW_BITS=1 selects the 32-bit buffer on 64-bit
// hosts as well, so that its path can be tested there.
#ifndef ZOF_LZ_NARROW_BITS
#define ZOF_LZ_NARROW_BITS 0
#endif

// x86-64 builds compile the symbol loop a second time for processors with
// BMI2, whose shifts by a register are single instructions that leave the flags
// alone; the loop's bit buffer shifts on every symbol.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOF_LZ_BMI2_PATH 1
#else
#define ZOF_LZ_BMI2_PATH 0
#endif

class LzDecoder {
 public:
  explicit LzDecoder(DecoderIo& io);
  ~LzDecoder();
  LzDecoder(const LzDecoder&) = delete;
  LzDecoder& operator=(const LzDecoder&) = delete;

  // Allocates the 4 MiB window (cleared once; an exhausted heap is the fatal
  // memory error) and performs a non-solid start. Call once before Decode.
  void AllocateWindow();
  // Number of bytes the next entry must produce; output beyond it is dropped.
  void SetUnpackedSize(int64_t size) { UnpackedSize = size; }
  // Decodes one entry. Versions other than 29 and 36 produce nothing. solid:
  // the entry continues the previous entry's stream (window, distances,
  // tables, PPM model and filters are kept).
  void Decode(int version, bool solid);

  // Bounds for fuzz targets: the memory of PPM models (MiB; 256, the
  // default, caps nothing) and the commands of one filter program run.
  void SetWorkLimits(uint32_t ppmMemMiB, int32_t filterBudget) {
    Ppm.MaxMemMiB = ppmMemMiB;
    Filters.Machine().Budget = filterBudget;
  }

  // Bytes passed to the output in the current entry, counting those cut off
  // by the unpacked size.
  int64_t ProducedSize() const { return Produced; }

  // The symbol loop's bit buffer has 32 bits (else 64).
  static constexpr bool kNarrowBits = sizeof(void*) < 8 || ZOF_LZ_NARROW_BITS;

 private:
  // Result of a run of LZ symbols.
  // Blocked: no room is left before unflushed output and a flush cannot make
  // any (a filter block longer than the window holds it back).
  enum class RunStop { Limit, EndOfBlock, FilterRecord, Blocked };

  void StartNonSolid();
  // The main loop; returns false when the entry ends without the final flush.
  bool DecodeLoop();
  // Decodes LZ symbols while no refill or flush is due; stops after symbol
  // 256 or 257 (consumed) so that the caller can handle them.
  RunStop DecodeLzRun();
  // DecodeLzRun's body, and its copy built for BMI2.
  RunStop DecodeLzRunBody();
#if ZOF_LZ_BMI2_PATH
  RunStop DecodeLzRunBmi2();
  // Chosen when the decoder is made (GetCpuFeatures()).
  bool UseBmi2 = false;
#endif
  // After symbol 256: false when the loop must be left.
  bool EndOfBlock();
  // The code-length section of a block (or the start of a PPM block).
  bool ReadCodeLengths();
  bool DecodePpmStep();

  // Copies length bytes from distance back, byte by byte in effect. Makes
  // room first (flush) when the copy would reach unflushed output.
  void CopyString(uint32_t distance, uint32_t length);
  void PutByte(uint8_t byte);
  // Flushes before a write of length bytes that would fill the window up to
  // FlushedPos (the window could no longer tell "full" from "empty").
  void MakeRoom(uint32_t length);
  // Writes Window[from..to) (wrapping at the window end) through WriteLimited.
  void WriteWindow(uint32_t from, uint32_t to);
  // Passes at most UnpackedSize - Produced bytes on; Produced grows by count.
  void WriteLimited(const uint8_t* data, size_t count);

  // ---- PPM seams ----
  bool StartPpmBlock();
  int DecodePpmChar();
  void ResetPpmModel();
  // ---- Filter seams ----
  bool ReadFilterRecordFromLz();
  bool ReadFilterRecordFromPpm();
  void FlushWindow();
  void DropAllFilters();
  // The flush's view of the output (window runs, filter output, Produced).
  class FilterSink;

  // Bytes behind the window end that chunked copies may touch (never data).
  static constexpr uint32_t kWindowSlack = 16;

  DecoderIo& Io;
  BitReader Input;

  uint8_t* Window = nullptr;
  uint32_t WritePos = 0;
  uint32_t FlushedPos = 0;

  uint32_t RecentDistances[lz::kRecentDistances] = {};
  uint32_t PrevMatchDistance = 0;
  uint32_t PrevMatchLength = 0;
  uint32_t LowDistRepeat = 0;
  uint32_t LastLowDist = 0;

  bool TablesValid = false;
  uint8_t PreviousLengths[lz::kTableLengthsTotal] = {};
  HuffmanTable PreCodeTable;
  HuffmanTable MainTable;
  HuffmanTable DistanceTable;
  HuffmanTable LowDistanceTable;
  HuffmanTable RepeatLengthTable;
  // 64-bit loop: the quick lookups of DistanceTable (the first kQuickEntries,
  // as DistanceSlotEntry(code, code length)) and MainTable (the next
  // kQuickEntries, as MainSymbolEntry(symbol, code length)); 0 for codes longer
  // than HuffmanTable::kQuickBits. One array, so that 32-bit builds keep a
  // single unused word.
  static constexpr uint32_t kQuickEntries = 1u << HuffmanTable::kQuickBits;
  uint32_t WideQuick[kNarrowBits ? 1 : 2 * kQuickEntries] = {};
  // A distance code's entry carries the bits read straight after the code:
  // all its extra bits, or for codes whose low bits come from the
  // low-distance table, the bits above them. Bits 0-4: the code length plus
  // those bits (the bits to drop); 5-8: those bits; 9: the low bits follow as
  // a low-distance symbol (the bits read are then worth 16 each); 10-31: the
  // distance base plus 1.
  static uint32_t DistanceSlotEntry(uint32_t code, uint32_t length) {
    const uint32_t extra = lz::kDistanceSlots.Bits[code];
    const bool low = extra >= static_cast<uint32_t>(lz::kLowDistanceBits);
    const uint32_t direct = low ? extra - lz::kLowDistanceBits : extra;
    return (lz::kDistanceSlots.Base[code] + 1) << 10 | uint32_t{low} << 9 | direct << 5 |
           (length + direct);
  }
  // A main symbol's entry carries, for a match, its length base and extra-bit
  // count, so that the code and the extra bits go in one step. Bits 0-4: the
  // code length plus the extra bits of a match length (the bits to drop); 5-9:
  // those extra bits; 10-22: the length base (with the minimum match length);
  // 23-31: the symbol.
  static uint32_t MainSymbolEntry(uint32_t symbol, uint32_t length) {
    uint32_t extra = 0, base = 0;
    if (symbol >= static_cast<uint32_t>(lz::kMatchFirst)) {
      extra = lz::kLengthBits[symbol - lz::kMatchFirst];
      base = lz::kLengthBase[symbol - lz::kMatchFirst] + lz::kMatchMinLength;
    }
    return symbol << 23 | base << 10 | extra << 5 | (length + extra);
  }
  // Fills WideQuick from the tables (64-bit loop only).
  void BuildWideQuickTables();

  bool PpmBlock = false;
  int PpmEscape = 2;
  PpmModel Ppm;

  int64_t UnpackedSize = 0;
  int64_t Produced = 0;

  // Filter slots, queue, known lengths, last slot and the filter machine.
  FilterQueue Filters;
};

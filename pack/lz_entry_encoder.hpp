// The LZ encoder as the archive writer's entry encoder: methods 0x31..0x35
// for levels 1..5, version 29. With solid, every entry after the first one
// continues the stream of the one before (the writer marks those entries
// with the solid flag).
//
// Filters: an entry of at most kFilterWholeEntryLimit bytes is read whole
// first, so that detection sees the file's headers (PE sections, BMP and WAV
// headers) and the forward transforms can run over it; its records go to the
// LZ encoder. A larger entry is streamed as it is, without filters, which
// keeps the memory bounded. One FilterRecordWriter serves the packed stream:
// it continues across solid entries and starts afresh at every other one.
// In an archive that is not solid an entry with bitmap or audio filters is
// packed both with and without them and the smaller result is kept (their
// gain depends on the content); executable code filters always pay.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "pack/archive_writer.hpp"
#include "pack/filter_record_writer.hpp"
#include "pack/lz_encoder.hpp"

class LzEntryEncoder : public EntryEncoder {
 public:
  // Entries up to this size are read whole and filtered where that pays.
  static constexpr size_t kFilterWholeEntryLimit = size_t(64) << 20;

  // ppm: PPM blocks always or where smaller (see pack/ppm_block_writer.hpp).
  LzEntryEncoder(int level, bool solid, bool filters = true, const PpmUse& ppm = PpmUse());
  uint8_t Method() const override;
  uint8_t Version() const override { return kVersion29; }
  bool Encode(const EntryReader& read, const PackedSink& sink) override;
  void RestartStream() override { started_ = false; }
  std::unique_ptr<EntryEncoder> Clone() const override;

  // Threads one entry may use (see LzEncoder::SetThreads); clones keep it.
  void SetThreads(int threads);

  const LzEncoder& Encoder() const { return encoder_; }
  // Changes the whole-entry limit (tests of the streamed path).
  void SetFilterWholeEntryLimit(size_t limit) { wholeEntryLimit_ = limit; }

 private:
  bool EncodeSmaller(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& filtered,
                     std::vector<LzEncoder::FilterRecordAt> records, const PackedSink& sink);

  int level_;
  bool solid_;
  bool filters_;
  PpmUse ppm_;
  size_t wholeEntryLimit_ = kFilterWholeEntryLimit;
  int threads_ = 1;
  bool started_ = false;
  LzEncoder encoder_;
  FilterRecordWriter records_;
  std::unique_ptr<LzEncoder> trial_;  // the unfiltered try (see EncodeSmaller)
};

// Packs data as one non-solid entry at level (used for service sub-blocks).
std::vector<uint8_t> LzPackBuffer(const std::vector<uint8_t>& data, int level);

// The LZ encoder as the archive writer's entry encoder: methods 0x31..0x35
// for levels 1..5, version 29. With solid, every entry after the first one
// continues the stream of the one before (the writer marks those entries
// with the solid flag).
#pragma once
#include "pack/archive_writer.hpp"
#include "pack/lz_encoder.hpp"

class LzEntryEncoder : public EntryEncoder {
 public:
  LzEntryEncoder(int level, bool solid);
  uint8_t Method() const override;
  uint8_t Version() const override { return kVersion29; }
  bool Encode(const EntryReader& read, const PackedSink& sink) override;

  const LzEncoder& Encoder() const { return encoder_; }

 private:
  int level_;
  bool solid_;
  bool started_ = false;
  LzEncoder encoder_;
};

// Packs data as one non-solid entry at level (used for service sub-blocks).
std::vector<uint8_t> LzPackBuffer(const std::vector<uint8_t>& data, int level);

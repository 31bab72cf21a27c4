// Filter records inside PPM blocks (escape + 3) reach the filter queue like
// records of LZ blocks, and so does a stream of our packer's filtered data.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pack/filter_encoder.hpp"
#include "pack/ppm_encoder.hpp"
#include "tests/streams/memory_decoder_io.hpp"
#include "unpack/lz_decoder.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Decode(const Bytes& stream, size_t size) {
  MemoryDecoderIo io(stream, 7);
  LzDecoder decoder(io);
  decoder.AllocateWindow();
  decoder.SetUnpackedSize(int64_t(size));
  decoder.Decode(29, false);
  return io.Output;
}

// A PPM entry of data with the packer's records sent as escape + 3.
Bytes PpmWithRecords(const FilteredStream& fs) {
  Bytes out;
  PpmEncoder enc;
  PpmBlockOptions options;
  options.MemoryMiB = 2;
  EXPECT_TRUE(enc.StartBlock(&out, options));
  size_t pos = 0;
  for (const auto& r : fs.Records) {
    enc.EncodeBytes(fs.Data.data() + pos, r.At - pos);
    pos = r.At;
    enc.EncodeCommand(3);
    for (uint8_t b : r.Bytes) enc.EncodeRaw(b);
  }
  enc.EncodeBytes(fs.Data.data() + pos, fs.Data.size() - pos);
  enc.EndEntry();
  return out;
}

TEST(FilterPpm, RecordsFromPpmBlocks) {
  // 16-bit stereo samples and a delta-filtered table behind a text prefix.
  Bytes data(60000);
  std::mt19937 rng(4);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t((i / 4) * 3 + (i % 4) * 50 + rng() % 3);
  std::vector<FilterBlock> blocks(2);
  blocks[0].Kind = FilterKind::Audio;
  blocks[0].Start = 100;
  blocks[0].Length = 40000;
  blocks[0].Channels = 4;
  blocks[1].Kind = FilterKind::Delta;
  blocks[1].Start = 45000;
  blocks[1].Length = 10000;
  blocks[1].Channels = 4;
  FilterRecordWriter records;
  FilteredStream fs = ApplyFilters(data.data(), data.size(), blocks, records);
  ASSERT_EQ(fs.Records.size(), 2u);
  Bytes stream = PpmWithRecords(fs);
  EXPECT_EQ(Decode(stream, data.size()), data);

  // A record cut short by the end of the data fails and ends the entry
  // after the final flush: only the bytes before the block come out.
  FilteredStream cut = fs;
  cut.Records.resize(1);
  cut.Records[0].Bytes.resize(cut.Records[0].Bytes.size() - 1);
  cut.Data.resize(cut.Records[0].At);
  Bytes broken = PpmWithRecords(cut);
  Bytes out = Decode(broken, data.size());
  EXPECT_LE(out.size(), 100u);
}

}  // namespace

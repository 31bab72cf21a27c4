// PPM entries through the extraction job: sound ones decode, a solid one
// needs the model of the entries before it, and damaged PPM data is a CRC
// error that leaves no file while the next entry still extracts.
#include <gtest/gtest.h>

#include "pack/lz_entry_encoder.hpp"
#include "tests/unit/extract_test_support.hpp"
#include "tests/unit/ppm_test_support.hpp"

namespace {

using Strings = std::vector<std::string>;

// Builds an entry whose Data is whatever the encoder emits for data. It is labelled kMethodBest
// and kVersion29, and it carries the raw size and Crc32 of the raw bytes, so the extractor's
// decode is checked against the original. The caller supplies the encoder, so the solid test
// passes one encoder to all three entries.
TestEntry PpmEntry(LzEntryEncoder& encoder, const std::string& name,
                   const std::vector<uint8_t>& data, bool solid) {
  TestEntry e;
  e.Name = name;
  size_t offset = 0;
  encoder.Encode(VectorReader(data, offset),
                 [&](const uint8_t* p, size_t n) { e.Data.insert(e.Data.end(), p, p + n); });
  e.Method = kMethodBest;
  e.Version = kVersion29;
  e.HasUnpackedSize = true;
  e.UnpackedSize = data.size();
  e.HasCrc = true;
  e.Crc = Crc32(data.data(), data.size());
  if (solid) e.Flags |= FileSolid;
  return e;
}

// The PPM settings both tests use: Mode::Always, with order 8 and a MemoryMiB of 4.
PpmUse AlwaysPpm() {
  PpmUse use;
  use.When = PpmUse::Mode::Always;
  use.Order = 8;
  use.MemoryMiB = 4;
  return use;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ExtractTest, SolidPpmEntriesNeedTheModelOfTheOnesBefore) {
  LzEntryEncoder encoder(3, true, true, AlwaysPpm());
  const std::vector<uint8_t> a = MakeText(60000, 1), b = MakeSource(60000, 2),
                             c = MakeText(40000, 3);
  TestArchive archive(MainSolid);
  archive.File(PpmEntry(encoder, "a.txt", a, false))
      .File(PpmEntry(encoder, "b.c", b, true))
      .File(PpmEntry(encoder, "c.txt", c, true))
      .End();
  // Only c.txt is selected, yet its bytes must come out exact. That can only happen if a.txt and
  // b.c were decoded first to build the model. Tree then shows they were decoded but not written.
  EXPECT_EQ(Run(archive, 'X', {"c.txt"}), ExitCode::Success);
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/c.txt"}));
  EXPECT_EQ(Read("c.txt"), Text(c));
}

TEST_F(ExtractTest, DamagedPpmDataIsACrcErrorWithoutOutput) {
  const std::vector<uint8_t> text = MakeText(50000, 4);
  // The damage points run from near the start of the packed stream to deep inside it. Each pass
  // gets a fresh encoder and archive, so no pass depends on another; ASSERT_LT keeps the index
  // inside the data.
  for (size_t at : {size_t(3), size_t(200), size_t(5000)}) {
    LzEntryEncoder encoder(3, false, true, AlwaysPpm());
    const std::string name = "a" + std::to_string(at) + ".txt";
    const std::string after = "after" + std::to_string(at) + ".txt";
    TestEntry e = PpmEntry(encoder, name, text, false);
    ASSERT_LT(at, e.Data.size());
    // Flipping bits in one packed byte leaves the header sizes alone, so the damage can only show
    // up as a CRC mismatch after decoding.
    e.Data[at] ^= 0x24;
    TestArchive archive;
    archive.File(e).File(FileEntry(after, "still here")).End();
    EXPECT_EQ(Run(archive), ExitCode::CrcError) << at;
    EXPECT_FALSE(Exists(name)) << at;
    EXPECT_EQ(Read(after), "still here") << at;
  }
}

}  // namespace

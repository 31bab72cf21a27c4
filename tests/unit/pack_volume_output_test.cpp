// The streaming volume output behind the archive writer: at small volume
// sizes every volume but the last has exactly the size asked for, blocks are
// cut inside their data or moved on behind a padding block, and the sets
// extract through the reader the module uses.
#include <gtest/gtest.h>

#include <memory>

#include "archive/format.hpp"
#include "crypt/crc32.hpp"
#include "pack/archive_writer.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "pack/volume_files.hpp"
#include "pack/volume_output.hpp"
#include "platform/encoding.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

using ByteVector = std::vector<uint8_t>;

ByteVector Pattern(size_t size, uint32_t seed, bool random = false) {
  ByteVector data(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = random ? static_cast<uint8_t>(x >> 24)
                     : static_cast<uint8_t>('a' + ((x >> 16) % 7) + (i / 64) % 3);
  }
  return data;
}

struct Content {
  std::string Name;
  ByteVector Data;
};

struct SetCase {
  const char* Label;
  int Level = 0;  // 0 stores
  bool Solid = false;
  size_t Prefix = 0;                     // an SFX module in front of the first volume
  const char* HeaderPassword = nullptr;  // -hp
};

std::vector<Content> Files() {
  return {{"a.txt", Pattern(301, 1)},
          {"b.bin", Pattern(2500, 2)},
          {"dir\\c", {}},
          {"dir\\d.txt", Pattern(97, 3)},
          {"e", Pattern(1, 4)}};
}

// Writes the files through the writer straight into volumes of size bytes.
std::vector<ByteVector> WriteSet(const SetCase& c, const std::vector<Content>& files, uint64_t size,
                                 std::string* error = nullptr) {
  VolumeLayout layout;
  layout.VolumeSize = size;
  layout.NumberedNames = true;
  layout.FirstVolumePrefix = c.Prefix;
  MemoryVolumeStore store;
  VolumeArchiveOutput output(layout, store);
  ArchiveOptions options;
  options.Solid = c.Solid;
  if (c.HeaderPassword != nullptr) {
    options.Password = c.HeaderPassword;
    options.EncryptHeaders = true;
  }
  ArchiveWriter writer(output, options);
  LzEntryEncoder lz(c.Level > 0 ? c.Level : 1, c.Solid);
  writer.Begin();
  writer.AddComment("Title=volumes");
  EntryInfo folder;
  folder.Name = "dir";
  writer.AddDirectory(folder);
  for (const Content& file : files) {
    EntryInfo info;
    info.Name = file.Name;
    EXPECT_TRUE(writer.AddFile(info, file.Data, c.Level > 0 ? &lz : nullptr));
  }
  writer.End();
  if (error != nullptr) *error = output.Error();
  EXPECT_TRUE(!output.Ok() || output.Complete());
  std::vector<ByteVector> volumes;
  if (!output.Ok()) return volumes;
  for (size_t i = 0; i < store.Volumes.size(); ++i) {
    volumes.push_back(store.Bytes(i));
    if (i == 0) volumes[0].insert(volumes[0].begin(), c.Prefix, 0x90);
  }
  return volumes;
}

// What the cuts of a set of plain volumes looked like.
struct Cuts {
  bool Padding = false;     // a header did not fit: padding filled the volume
  bool InData = false;      // a part continues in the next volume
  bool AtBoundary = false;  // a whole part ended its volume exactly
};

// Walks the blocks of every volume and checks the framing each must have.
Cuts Walk(const std::vector<ByteVector>& volumes, size_t prefix) {
  Cuts cuts;
  for (size_t v = 0; v < volumes.size(); ++v) {
    SCOPED_TRACE("volume " + std::to_string(v));
    const ByteVector& bytes = volumes[v];
    size_t pos = v == 0 ? prefix : 0;
    EXPECT_EQ(0, std::memcmp(bytes.data() + pos, kSignature, kSignatureSize));
    pos += kSignatureSize;
    EXPECT_NE(LoadLe16(&bytes[pos + 3]) & MainIsVolume, 0);
    pos += LoadLe16(&bytes[pos + 5]);
    uint8_t before = 0;
    uint16_t beforeFlags = 0;
    for (;;) {
      if (pos + kBlockHeaderSize > bytes.size()) {
        ADD_FAILURE() << "no end header";
        return cuts;
      }
      const uint8_t type = bytes[pos + 2];
      const uint16_t flags = LoadLe16(&bytes[pos + 3]);
      const uint16_t headerSize = LoadLe16(&bytes[pos + 5]);
      if (type == kEndHeaderType) {
        EXPECT_EQ((flags & EndNextVolume) != 0, v + 1 < volumes.size());
        EXPECT_EQ(pos + headerSize, bytes.size());
        if (v + 1 < volumes.size()) {
          if (before == kPaddingType) cuts.Padding = true;
          if ((beforeFlags & FileContinuesInNext) != 0) cuts.InData = true;
          if (before == kFileHeaderType && (beforeFlags & FileContinuesInNext) == 0) {
            cuts.AtBoundary = true;
          }
        }
        break;
      }
      uint64_t data = 0;
      if (type == kFileHeaderType || type == kServiceType) {
        data = LoadLe32(&bytes[pos + 7]);
        if ((flags & FileContinuesInNext) != 0) {
          EXPECT_EQ(LoadLe32(&bytes[pos + 16]), Crc32(&bytes[pos + headerSize], data));
        }
      } else {
        EXPECT_EQ(type, kPaddingType);
        EXPECT_EQ(flags, kBlockHasDataSize);
        data = LoadLe32(&bytes[pos + 7]);
      }
      before = type;
      beforeFlags = flags;
      pos += headerSize + data;
    }
  }
  return cuts;
}

class VolumeOutputTest : public ExtractTest {
 protected:
  // Stores the set as name.part1.zof ... and extracts it into dest.
  ExitCode Extract(const std::vector<ByteVector>& volumes, const char* password = nullptr) {
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    ErrorReporter::Reset();
    const std::vector<std::string> names =
        VolumeFileNames((root_ / "set.part1.zof").string(), volumes.size(), true);
    for (size_t i = 0; i < volumes.size(); ++i) WriteBytes(names[i], volumes[i]);
    ExtractOptions options;
    SetRunOptions(options, names[0].c_str());
    options.CommandLetter = 'X';
    if (password != nullptr) CopyBounded(options.Password, password, kPasswordBufferSize);
    const std::string prefix = dest_.string() + "\\";
    CopyBounded(options.DestPath, prefix.c_str(), kMaxPath);
    RunExtraction(options);
    for (const std::string& name : names) fs::remove(name);
    return ErrorReporter::StoredCode;
  }
  void ExpectFiles(const std::vector<Content>& files) {
    for (const Content& file : files) {
      std::string name = file.Name;
      for (char& ch : name) {
        if (ch == '\\') ch = '/';
      }
      const std::string got = Read(name);
      EXPECT_EQ(ByteVector(got.begin(), got.end()), file.Data) << file.Name;
    }
  }
};

// Volume sizes from the smallest that holds the headers up: every cut the
// output can make comes up (a header that does not fit and leaves padding,
// data cut at any byte, a part that ends exactly at the volume's end).
TEST_F(VolumeOutputTest, EveryVolumeButTheLastHasTheExactSize) {
  const SetCase cases[] = {
      {"stored", 0, false, 0, nullptr},
      {"solid lz", 3, true, 0, nullptr},
      {"sfx prefix", 0, false, 700, nullptr},
      {"encrypted headers", 3, false, 0, "head secret"},
  };
  const std::vector<Content> files = Files();
  for (const SetCase& c : cases) {
    Cuts seen;
    const bool sealed = c.HeaderPassword != nullptr;
    // Key derivation per sealed header makes the encrypted sets slow: fewer sizes.
    const uint64_t step = sealed ? 37 : 3;
    for (uint64_t size = c.Prefix + 160; size <= c.Prefix + 900; size += step) {
      SCOPED_TRACE(std::string(c.Label) + ", volume size " + std::to_string(size));
      const std::vector<ByteVector> volumes = WriteSet(c, files, size);
      ASSERT_FALSE(volumes.empty());
      for (size_t i = 0; i + 1 < volumes.size(); ++i) {
        ASSERT_EQ(volumes[i].size(), size) << "volume " << i << " of " << volumes.size();
      }
      ASSERT_LE(volumes.back().size(), size);
      if (!sealed) {
        const Cuts cuts = Walk(volumes, c.Prefix);
        seen.Padding |= cuts.Padding;
        seen.InData |= cuts.InData;
        seen.AtBoundary |= cuts.AtBoundary;
      }
      ASSERT_EQ(Extract(volumes, c.HeaderPassword), ExitCode::Success);
      ExpectFiles(files);
    }
    if (!sealed) {
      EXPECT_TRUE(seen.Padding) << c.Label;
      EXPECT_TRUE(seen.InData) << c.Label;
      EXPECT_TRUE(seen.AtBoundary) << c.Label;
    }
  }
}

// A file that turns out shorter than announced: the final header (its real
// size and CRC) reaches the parts in volumes that were already full.
TEST_F(VolumeOutputTest, FinalHeaderReachesFullVolumes) {
  const ByteVector data = Pattern(2500, 9);
  VolumeLayout layout;
  layout.VolumeSize = 600;
  layout.NumberedNames = true;
  MemoryVolumeStore store;
  VolumeArchiveOutput output(layout, store);
  ArchiveWriter writer(output);
  writer.Begin();
  EntryInfo info;
  info.Name = "short";
  size_t offset = 0;
  EXPECT_FALSE(writer.AddFile(info, 3000, VectorReader(data, offset)));
  writer.End();
  ASSERT_TRUE(output.Ok() && output.Complete()) << output.Error();
  std::vector<ByteVector> volumes;
  for (size_t i = 0; i < store.Volumes.size(); ++i) volumes.push_back(store.Bytes(i));
  ASSERT_GE(volumes.size(), 5u);
  for (const ByteVector& volume : volumes) {
    // The first block after signature and main header is the entry's part.
    EXPECT_EQ(LoadLe32(&volume[kSignatureSize + kMainHeaderSize + 11]), 2500u);
  }
  Walk(volumes, 0);
  ASSERT_EQ(Extract(volumes), ExitCode::Success);
  ExpectFiles({{"short", data}});
}

// A solid entry that does not compress spans several volumes and is then
// written again, stored: the volumes it reached are dropped and the set ends
// up as if it had been stored at once.
TEST_F(VolumeOutputTest, EntryWrittenAgainDropsTheVolumesItReached) {
  const std::vector<Content> files = {{"text", Pattern(3000, 5)},
                                      {"noise", Pattern(size_t(5) << 20, 6, true)},
                                      {"tail", Pattern(700, 7)}};
  SetCase c{"solid", 1, true, 0, nullptr};
  const uint64_t size = 1 << 20;
  const std::vector<ByteVector> volumes = WriteSet(c, files, size);
  ASSERT_EQ(volumes.size(), 6u);
  for (size_t i = 0; i + 1 < volumes.size(); ++i) ASSERT_EQ(volumes[i].size(), size);
  Walk(volumes, 0);
  ASSERT_EQ(Extract(volumes), ExitCode::Success);
  ExpectFiles(files);
}

TEST_F(VolumeOutputTest, VolumeTooSmallForAHeaderIsRefused) {
  std::string error;
  SetCase c{"stored"};
  EXPECT_TRUE(WriteSet(c, Files(), 60, &error).empty());
  EXPECT_EQ(error, "the volume size is too small for the archive's headers");
}

}  // namespace

// Blocks copied from another archive are parsed as they come: damaged ones
// (any byte changed, or the archive cut short) end in an error or a set,
// never in a read beyond the bytes given.
TEST(VolumeOutputRawBlocks, DamagedArchivesAreRefusedOrSplit) {
  MemoryArchiveOutput single;
  {
    ArchiveWriter writer(single);
    writer.Begin();
    writer.AddComment("Title=raw");
    for (const Content& file : Files()) {
      EntryInfo info;
      info.Name = file.Name;
      writer.AddFile(info, file.Data);
    }
    writer.End();
  }
  VolumeLayout layout;
  layout.VolumeSize = 700;
  std::vector<ByteVector> volumes;
  std::string error;
  ASSERT_TRUE(SplitIntoVolumes(single.Bytes, layout, volumes, error)) << error;
  uint32_t x = 7;
  for (int round = 0; round < 3000; ++round) {
    ByteVector damaged = single.Bytes;
    x = x * 1103515245u + 12345u;
    const size_t at = (x >> 8) % damaged.size();
    if (round % 4 == 0) {
      damaged.resize(at);
    } else {
      damaged[at] = static_cast<uint8_t>(x >> 24);
    }
    if (!SplitIntoVolumes(damaged, layout, volumes, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
}

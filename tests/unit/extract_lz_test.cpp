// Compressed entries through the job's decoder: plain, solid (every entry up
// to the wanted one decoded, the others without output), and damaged.
#include <gtest/gtest.h>

#include "tests/streams/random_lz_stream.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

using Strings = std::vector<std::string>;

TestEntry Packed(const std::string& name, const lztest::RandomEntry& data, bool solid) {
  TestEntry e;
  e.Name = name;
  e.Data = data.Packed;
  e.Method = kMethodBest;
  e.Version = kVersion29;
  e.HasUnpackedSize = true;
  e.UnpackedSize = data.Expected.size();
  e.HasCrc = true;
  e.Crc = Crc32(data.Expected.data(), data.Expected.size());
  if (solid) e.Flags |= FileSolid;
  return e;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ExtractTest, CompressedEntriesAreDecoded) {
  lztest::RandomLzStream stream(7);
  lztest::RandomEntry a = stream.Entry(3000, false);
  lztest::RandomEntry b = stream.Entry(3000, false);
  TestArchive archive;
  archive.File(Packed("a.bin", a, false)).File(Packed("b.bin", b, false)).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("a.bin"), Text(a.Expected));
  EXPECT_EQ(Read("b.bin"), Text(b.Expected));
}

TEST_F(ExtractTest, SolidArchiveDecodesSkippedEntriesToKeepTheStream) {
  lztest::RandomLzStream stream(11);
  lztest::RandomEntry first = stream.Entry(2000, false);
  lztest::RandomEntry second = stream.Entry(2000, true);
  lztest::RandomEntry third = stream.Entry(2000, true);
  TestEntry versioned = Packed("v.bin;1", second, true);
  versioned.Flags |= FileVersioned;
  TestArchive archive(MainSolid);
  archive.File(Packed("first.bin", first, false))
      .File(versioned)
      .File(Packed("third.bin", third, true))
      .End();
  EXPECT_EQ(Run(archive, 'X', {"third.bin"}), ExitCode::Success);
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/third.bin"}));
  EXPECT_EQ(Read("third.bin"), Text(third.Expected));
  EXPECT_EQ(user_.Started, (Strings{"skip first.bin", "skip v.bin;1", "third.bin"}));
}

TEST_F(ExtractTest, UndecodableEntryInASolidArchiveIsPassedOver) {
  // The middle entry has a version no decoder knows; the third starts a new
  // solid group, so it extracts whether or not the middle one was wanted.
  lztest::RandomLzStream stream(13);
  lztest::RandomEntry first = stream.Entry(2000, false);
  lztest::RandomEntry second = stream.Entry(2000, false);
  lztest::RandomEntry third = stream.Entry(2000, false);
  TestEntry unknown = Packed("unknown.bin", second, false);
  unknown.Version = 99;
  TestArchive archive(MainSolid);
  archive.File(Packed("first.bin", first, false))
      .File(unknown)
      .File(Packed("third.bin", third, false))
      .End();
  EXPECT_EQ(Run(archive), ExitCode::Warning);
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/first.bin", "dest/third.bin"}));
  EXPECT_EQ(Read("third.bin"), Text(third.Expected));
  EXPECT_TRUE(Logged("Unknown method in unknown.bin"));

  // Not wanted, the middle entry is skipped solid: the reader still moves
  // past its data to the next header.
  fs::remove_all(dest_);
  fs::create_directories(dest_);
  EXPECT_EQ(Run(archive, 'X', {"third.bin"}), ExitCode::Warning);
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/third.bin"}));
  EXPECT_EQ(Read("third.bin"), Text(third.Expected));
}

TEST_F(ExtractTest, DamagedPackedDataIsACrcErrorWithoutOutput) {
  lztest::RandomLzStream stream(5);
  lztest::RandomEntry a = stream.Entry(3000, false);
  TestEntry e = Packed("a.bin", a, false);
  for (size_t i = 40; i < e.Data.size(); i += 97) e.Data[i] ^= 0x5A;
  TestArchive archive;
  archive.File(e).File(FileEntry("after.txt", "still here")).End();
  EXPECT_EQ(Run(archive), ExitCode::CrcError);
  EXPECT_FALSE(Exists("a.bin"));
  EXPECT_EQ(Read("after.txt"), "still here");
}

}  // namespace

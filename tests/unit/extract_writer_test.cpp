// Round trips from the archive writer through the extraction run: both
// Unicode name forms, times with fractions, attributes, empty files and
// folders, deep paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pack/archive_writer.hpp"
#include "test_values.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

// The modification time of a file as a UTC file time (100 ns since 1601).
uint64_t FileTimeOf(const fs::path& path) {
  // Returns 0 if stat fails. 11644473600 is the number of seconds from 1601 to 1970, so tv_sec 0
  // becomes 116444736000000000, and nanoseconds are divided down to 100 ns units.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return (static_cast<uint64_t>(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
         static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
}

TEST_F(ExtractTest, WriterTreeComesBackExactly) {
  struct Item {
    std::string Name;  // UTF-8
    NameForm Form;
    std::string Data;
    bool Directory;
    uint32_t Attributes;
    TimeStamp Modified;
  };
  std::string deep;
  // Forty nested "levelN/" components give a path far longer than any of the other items.
  for (int i = 0; i < 40; ++i) deep += "level" + std::to_string(i) + "/";
  // Items cover an empty folder, an empty file, a read-only file, Unicode names in both the
  // automatic and the UTF-8 form, and a 100000-byte file at the bottom of the deep path. Their
  // fractions range from 0 to 9999999 ticks.
  const std::vector<Item> items = {
      {"empty folder", NameForm::Auto, "", true, kAttrDirectory,
       MakeTimeStamp(2020, 1, 2, 3, 4, 5, 0)},
      {"empty.txt", NameForm::Auto, "", false, kAttrArchive,
       MakeTimeStamp(2021, 6, 7, 8, 9, 11, 1234567)},
      {"read only.txt", NameForm::Auto, "locked", false, kAttrArchive | kAttrReadOnly,
       MakeTimeStamp(2019, 12, 31, 23, 59, 58, 9999999)},
      {"gr\xc3\xbc\xc3\x9f"
       "e \xe6\x97\xa5\xe6\x9c\xac.txt",
       NameForm::Auto, "packed form", false, kAttrArchive, MakeTimeStamp(2022, 2, 3, 4, 5, 6, 1)},
      {"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82/utf8 \xe2\x82\xac.txt", NameForm::Utf8,
       "utf-8 form", false, kAttrArchive, MakeTimeStamp(2023, 3, 4, 5, 6, 7, 500)},
      {deep + "bottom.bin", NameForm::Auto, std::string(100000, '\x7f'), false, kAttrArchive,
       MakeTimeStamp(2024, 4, 5, 6, 7, 8, 42)},
  };
  MemoryArchiveOutput out;
  ArchiveWriter writer(out);
  writer.Begin();
  for (const Item& item : items) {
    EntryInfo info;
    info.Name = item.Name;
    info.Form = item.Form;
    info.Attributes = item.Attributes;
    info.Times.Modification = item.Modified;
    if (item.Directory) {
      writer.AddDirectory(info);
    } else {
      ASSERT_TRUE(writer.AddFile(info, std::vector<uint8_t>(item.Data.begin(), item.Data.end())));
    }
  }
  writer.End();
  ASSERT_EQ(RunBytes(out.Bytes), ExitCode::Success);

  for (const Item& item : items) {
    fs::path path = dest_ / fs::u8path(item.Name);
    SCOPED_TRACE(item.Name);
    ASSERT_TRUE(fs::exists(path));
    if (item.Directory) {
      EXPECT_TRUE(fs::is_directory(path));
    } else {
      // Reads through the path relative to dest_, so the file found is the one the UTF-8 name maps
      // to.
      EXPECT_EQ(Read(fs::relative(path, dest_).string()), item.Data);
    }
    // The extracted time must match to the 100 ns tick, fraction included.
    EXPECT_EQ(FileTimeOf(path), item.Modified.ToFileTime());
    // The read-only attribute must come back as a cleared owner-write permission, and every other
    // item must stay writable.
    bool writable = (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
    EXPECT_EQ(writable, (item.Attributes & kAttrReadOnly) == 0);
  }
}

}  // namespace

// Entries made on Unix (host system 3): permission bits and links restored
// natively, never a write through a link, folder times and modes set after
// their contents; and what the module does with the same entries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/file_node.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

// For kHostUnix entries, Attributes holds the Unix st_mode, file type bits included.
TestEntry UnixFile(const std::string& name, const std::string& data, uint32_t mode) {
  TestEntry e = FileEntry(name, data);
  e.Host = kHostUnix;
  e.Attributes = mode;
  return e;
}

TestEntry UnixFolder(const std::string& name, uint32_t mode) {
  TestEntry e = DirEntry(name);
  e.Host = kHostUnix;
  // 040000 is the POSIX directory file type, added to the permission bits.
  e.Attributes = 040000 | mode;
  return e;
}

TestEntry UnixLink(const std::string& name, const std::string& target) {
  // 0120777 is the symbolic link file type. The entry's data is the link target as text.
  return UnixFile(name, target, 0120777);
}

// lstat describes a link itself rather than its target. Any failure gives 0.
uint32_t ModeOf(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string LinkTarget(const fs::path& path) {
  char target[256];
  // readlink does not add a terminator, so n is used as the length. Targets longer than 256 bytes
  // come back cut.
  ssize_t n = readlink(path.c_str(), target, sizeof(target));
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

class ExtractUnixTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    // RunPath reads unixMetadata_, so it is set after the base SetUp and before any Run.
    unixMetadata_ = true;
  }
};

TEST_F(ExtractUnixTest, PermissionBitsComeBackWithoutSetIdUnlessAskedFor) {
  struct Case {
    uint32_t stored;
    bool setIdBits;
    uint32_t expected;
  } cases[] = {
      {0100600, false, 0600}, {0100755, false, 0755}, {0100640, false, 0640},
      {0104755, false, 0755}, {0102755, false, 0755}, {0101777, false, 01777},
      {0104755, true, 04755}, {0106750, true, 06750},
  };
  // The setuid (04000) and setgid (02000) bits are dropped unless setIdBits_ is on, while the
  // sticky bit 01000 is kept. For example, 0104755 gives 0755, or 04755 with setIdBits_.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    setIdBits_ = c.setIdBits;
    TestArchive archive;
    archive.File(UnixFile("f", "x", c.stored)).End();
    EXPECT_EQ(Run(archive), ExitCode::Success);
    EXPECT_EQ(ModeOf(dest_ / "f") & 07777, c.expected);
  }
}

TEST_F(ExtractUnixTest, LinksAreMadeAsLinksAfterEveryOtherEntry) {
  TestArchive archive;
  // The links come before data.txt, yet to_file reads "payload", so links are made after every
  // other entry. Targets such as "loop" and "/" are stored verbatim.
  archive.File(UnixLink("to_file", "data.txt"))
      .File(UnixLink("loop", "loop"))
      .File(UnixLink("root", "/"))
      .File(UnixFile("data.txt", "payload", 0100644))
      .End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(LinkTarget(dest_ / "to_file"), "data.txt");
  EXPECT_EQ(LinkTarget(dest_ / "loop"), "loop");
  EXPECT_EQ(LinkTarget(dest_ / "root"), "/");
  EXPECT_EQ(Read("to_file"), "payload");
}

TEST_F(ExtractUnixTest, NoEntryIsWrittenThroughALinkTheArchiveMade) {
  fs::create_directories(root_ / "outside");
  const std::string outside = (root_ / "outside").string();
  TestArchive archive;
  // d points outside dest and up points at its parent. Writing d\x or up\y through them would
  // escape, so both must fail with CreateError, while the links themselves are still made.
  archive.File(UnixLink("d", outside))
      .File(UnixFile("d\\x", "escaped", 0100644))
      .File(UnixLink("up", ".."))
      .File(UnixFile("up\\y", "escaped", 0100644))
      .End();
  EXPECT_EQ(Run(archive), ExitCode::CreateError);
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
  EXPECT_FALSE(fs::exists(root_ / "y"));
  EXPECT_EQ(LinkTarget(dest_ / "d"), outside);
  EXPECT_EQ(LinkTarget(dest_ / "up"), "..");
}

TEST_F(ExtractUnixTest, ALinkAtTheEntrysPathIsReplacedNotWrittenThrough) {
  WriteBytes((root_ / "victim").string(), Bytes("secret"));
  // Links already stand at f and g, one pointing at victim and one dangling. 'Y' must replace each
  // link with a regular file: victim is untouched and no file appears at the dangling target.
  fs::create_symlink(root_ / "victim", dest_ / "f");
  fs::create_symlink(root_ / "nowhere", dest_ / "g");  // dangling
  user_.Answers = {{'Y', ""}, {'Y', ""}};
  TestArchive archive;
  archive.File(UnixFile("f", "new", 0100644)).File(FileEntry("g", "new too")).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("f"), "new");
  EXPECT_EQ(Read("g"), "new too");
  EXPECT_TRUE(S_ISREG(ModeOf(dest_ / "f")));
  EXPECT_TRUE(S_ISREG(ModeOf(dest_ / "g")));
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  std::ifstream victim(root_ / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "secret");
}

TEST_F(ExtractUnixTest, FolderTimesAndModesAreSetAfterTheirContents) {
  TestEntry folder = UnixFolder("ro", 0555);
  // 2024-02-03 04:05:06 local time.
  folder.DosTime = (44u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;
  TestArchive archive;
  // The 0555 folder comes before its contents. The write inside succeeds and the folder ends with
  // mode 0555 and its own time, so both are applied after the contents.
  archive.File(folder).File(UnixFile("ro\\inside", "x", 0100644)).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("ro/inside"), "x");
  EXPECT_EQ(ModeOf(dest_ / "ro") & 07777, 0555u);
  struct stat info {};
  ASSERT_EQ(stat((dest_ / "ro").c_str(), &info), 0);
  time_t mtime = info.st_mtime;
  tm local{};
  localtime_r(&mtime, &local);
  EXPECT_EQ(local.tm_year + 1900, 2024);
  EXPECT_EQ(local.tm_hour, 4);
  EXPECT_EQ(local.tm_sec, 6);
}

// The module (and zof.exe) keep the Parts: a Unix entry gets plain attributes
// and a link entry becomes a file that holds its target.
TEST_F(ExtractTest, WithoutUnixMetadataLinksAreFilesAndModesAreIgnored) {
  TestArchive archive;
  // With unixMetadata_ left off, the link entry becomes a regular file holding its target text.
  archive.File(UnixLink("l", "target")).File(UnixFile("f", "x", 0100700)).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_TRUE(S_ISREG(ModeOf(dest_ / "l")));
  EXPECT_EQ(Read("l"), "target");
  // The stored mode 0100700 is ignored: the file is writable but has no execute bit.
  EXPECT_NE(ModeOf(dest_ / "f") & 0200, 0u);  // writable, as 0x20 gives
  EXPECT_EQ(ModeOf(dest_ / "f") & 0100, 0u);
}

}  // namespace

// The extraction run over hand-built archives: what is written where, what is
// logged and which exit code results.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/unit/extract_test_support.hpp"

namespace {

using Strings = std::vector<std::string>;

TEST_F(ExtractTest, FilesFoldersAndEmptyFilesLandUnderTheDestination) {
  TestArchive archive;
  archive.File(DirEntry("docs"))
      .File(FileEntry("docs\\a.txt", "alpha"))
      .File(FileEntry("empty.txt", ""))
      .File(DirEntry("docs\\empty dir"))
      .File(FileEntry("deep\\er\\b.bin", std::string("\0\1\2", 3)))  // parents made on the way
      .End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("docs/a.txt"), "alpha");
  EXPECT_EQ(Read("deep/er/b.bin"), std::string("\0\1\2", 3));
  // Tree is sorted and lists everything under root_ except the archive itself, so it also proves
  // that nothing landed beside dest.
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/deep", "dest/deep/er", "dest/deep/er/b.bin", "dest/docs",
                             "dest/docs/a.txt", "dest/docs/empty dir", "dest/empty.txt"}));
  // OnFileStart sees every entry, folders included, in archive order and with the names as stored,
  // backslashes and all.
  EXPECT_EQ(user_.Started, (Strings{"docs", "docs\\a.txt", "empty.txt", "docs\\empty dir",
                                    "deep\\er\\b.bin"}));
}

TEST_F(ExtractTest, TimesAndReadOnlyAttributeAreRestored) {
  TestEntry e = FileEntry("ro.txt", "keep");
  e.Attributes = kAttrArchive | kAttrReadOnly;
  // 2025-03-14 10:20:30 local time.
  e.DosTime = (45u << 25) | (3u << 21) | (14u << 16) | (10u << 11) | (20u << 5) | 15u;
  TestArchive archive;
  archive.File(e).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  struct stat info {};
  ASSERT_EQ(stat((dest_ / "ro.txt").c_str(), &info), 0);
  // 0222 covers every write bit, so the read-only attribute must clear all three.
  EXPECT_EQ(info.st_mode & 0222, 0u);
  tm local{};
  time_t mtime = info.st_mtime;
  // A DOS time is local time, so st_mtime is converted back with localtime_r before its fields are
  // compared.
  localtime_r(&mtime, &local);
  EXPECT_EQ(local.tm_year + 1900, 2025);
  EXPECT_EQ(local.tm_mon + 1, 3);
  EXPECT_EQ(local.tm_mday, 14);
  EXPECT_EQ(local.tm_hour, 10);
  EXPECT_EQ(local.tm_min, 20);
  EXPECT_EQ(local.tm_sec, 30);
}

TEST_F(ExtractTest, CrcFailureLeavesNoFileAndRecordsCrcError) {
  TestEntry bad = FileEntry("bad.txt", "payload");
  bad.HasCrc = true;
  // A CRC that does not match "payload": the extractor must drop the written file and still go on
  // to good.txt.
  bad.Crc = 0x12345678;
  TestArchive archive;
  archive.File(bad).File(FileEntry("good.txt", "ok")).End();
  EXPECT_EQ(Run(archive), ExitCode::CrcError);
  EXPECT_FALSE(Exists("bad.txt"));
  EXPECT_EQ(Read("good.txt"), "ok");
  EXPECT_TRUE(Logged("CRC failed in bad.txt"));
}

TEST_F(ExtractTest, TruncatedDataLeavesNoPartialFile) {
  TestArchive archive;
  archive.File(FileEntry("cut.bin", std::string(5000, 'x')));
  std::vector<uint8_t> bytes = archive.Bytes();
  // The last 1000 bytes of the archive are dropped, so the entry's data ends early. Only the empty
  // dest may remain.
  bytes.resize(bytes.size() - 1000);
  EXPECT_EQ(RunBytes(bytes), ExitCode::CrcError);
  EXPECT_EQ(Tree(), Strings{"dest"});
}

TEST_F(ExtractTest, HeadersClaimingHugeSizesFailCleanly) {
  // Packed size 4 GiB + 10 over a few bytes; unpacked 1 TiB: the read stops at
  // the end of the file, the CRC fails, nothing is left and nothing is pre-sized.
  TestEntry e = FileEntry("huge.bin", "tiny");
  // FileLargeSizes lets the header carry sizes above 32 bits. The claimed packed size is far
  // beyond what the archive file holds.
  e.Flags = FileLargeSizes;
  e.HasPackedSize = true;
  e.PackedSize = (1ull << 32) + 10;
  e.HasUnpackedSize = true;
  e.UnpackedSize = 1ull << 40;
  TestArchive archive;
  archive.File(e).End();
  EXPECT_EQ(Run(archive), ExitCode::CrcError);
  EXPECT_EQ(Tree(), Strings{"dest"});

  // A packed size that wraps the next block's position around to the block's
  // own start (20 + 48-byte header) stops the reading.
  TestEntry wrap = FileEntry("wrap.bin", "");
  wrap.Flags = FileLargeSizes;
  wrap.HasPackedSize = true;
  // Unsigned wrap: adding 2^64 − 48 to a position is the same as subtracting 48. The data start
  // minus 48 points back at the header the reader just read.
  wrap.PackedSize = 0ull - 48;
  TestArchive wrapping;
  wrapping.File(wrap).End();
  EXPECT_EQ(Run(wrapping), ExitCode::CrcError);
  EXPECT_EQ(Tree(), Strings{"dest"});
}

TEST_F(ExtractTest, UnknownUnpackedSizeExtractsEverything) {
  TestEntry e = FileEntry("stream.bin", std::string(70000, 'q'));  // more than one read
  e.HasUnpackedSize = true;
  // kUnknownSize makes the extractor copy until the packed data ends rather than stop at a byte
  // count. 70000 bytes take more than one read.
  e.UnpackedSize = kUnknownSize;
  TestArchive archive;
  archive.File(e).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("stream.bin"), std::string(70000, 'q'));
}

TEST_F(ExtractTest, StoredDataLongerThanItsSizeIsCutToTheSize) {
  TestEntry e = FileEntry("short.txt", "abcdef");
  e.HasUnpackedSize = true;
  // The stored data is 6 bytes but the size says 3. Only "abc" is written, and the CRC covers just
  // those bytes. next.txt still extracts, so the leftover bytes are not read as the next header.
  e.UnpackedSize = 3;
  e.HasCrc = true;
  e.Crc = Crc32("abc", 3);
  TestArchive archive;
  archive.File(e).File(FileEntry("next.txt", "n")).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("short.txt"), "abc");
  EXPECT_EQ(Read("next.txt"), "n");
}

TEST_F(ExtractTest, EntryNamedStarMatchesExactlyAndEndsTheArchive) {
  TestArchive archive;
  archive.File(FileEntry("*", "star")).File(FileEntry("after.txt", "x")).End();
  // The result is not checked. Only "*" reaches OnFileStart and after.txt is never started, so the
  // entry named * is extracted and then nothing after it is.
  Run(archive);
  EXPECT_FALSE(Exists("after.txt"));
  EXPECT_EQ(user_.Started, Strings{"*"});
  // '*' cannot be created under its name on Windows; natively it can.
  EXPECT_EQ(Read("*"), "star");
}

TEST_F(ExtractTest, TrailerStopsAtTheNextFileHeader) {
  TestArchive archive;
  // A trailer block sits between two file entries. Everything after it is ignored, even though a
  // valid file header follows.
  archive.File(FileEntry("before.txt", "1")).Block(kTrailerType).File(FileEntry("after.txt", "2")).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_TRUE(Exists("before.txt"));
  EXPECT_FALSE(Exists("after.txt"));

  // A service-type entry named kTrailerBlockName also acts as a trailer: one.txt is written and
  // two.txt is not.
  TestEntry av;
  av.Type = kServiceType;
  av.Name = kTrailerBlockName;
  TestArchive withSubBlock;
  withSubBlock.File(FileEntry("one.txt", "1")).File(av).File(FileEntry("two.txt", "2")).End();
  Run(withSubBlock);
  EXPECT_TRUE(Exists("one.txt"));
  EXPECT_FALSE(Exists("two.txt"));
}

TEST_F(ExtractTest, LabelsVersionsAndUnknownMethodsProduceNothing) {
  TestEntry label = FileEntry("LABEL", "");
  label.Attributes = kAttrVolumeLabel;
  TestEntry version = FileEntry("v.txt;2", "old");
  version.Flags = FileVersioned;
  // Method kMethodBest with Version 15 is an unknown method. That entry is started and logged,
  // while the label and the FileVersioned entry are skipped before OnFileStart, as Started shows.
  TestEntry packed = FileEntry("packed.bin", "????");
  packed.Method = kMethodBest;
  packed.Version = 15;
  TestArchive archive;
  archive.File(label).File(version).File(packed).File(FileEntry("plain.txt", "p")).End();
  EXPECT_EQ(Run(archive), ExitCode::Warning);
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/plain.txt"}));
  EXPECT_TRUE(Logged("Unknown method in packed.bin"));
  EXPECT_EQ(user_.Started, (Strings{"packed.bin", "plain.txt"}));
}

TEST_F(ExtractTest, ContinuedEntryIsNotDecodedAndTheRunGoesOn) {
  TestEntry part = FileEntry("part.bin", "tail of a split file");
  // An entry marked as continuing from an earlier volume is not written. The run goes on to
  // whole.txt.
  part.Flags = FileContinuedFromPrev;
  TestArchive archive;
  archive.File(part).File(FileEntry("whole.txt", "w")).End();
  Run(archive);
  EXPECT_FALSE(Exists("part.bin"));
  EXPECT_EQ(Read("whole.txt"), "w");
}

TEST_F(ExtractTest, NothingExtractedIsAWarning) {
  TestArchive onlyEnd;
  onlyEnd.End();
  // An archive holding only its end block extracts nothing, which is a Warning rather than
  // Success.
  EXPECT_EQ(Run(onlyEnd), ExitCode::Warning);

  // Not an archive at all: no message, Warning for the ".zof" name.
  EXPECT_EQ(RunBytes(Bytes("this is no archive, just text")), ExitCode::Warning);
  EXPECT_TRUE(host_.Lines.empty());

  // An archive path that does not exist gives OpenError.
  EXPECT_EQ(RunPath((root_ / "missing.zof").string()), ExitCode::OpenError);
}

TEST_F(ExtractTest, OnlyFoldersStillCountAsExtracted) {
  TestArchive archive;
  archive.File(DirEntry("a")).File(DirEntry("a\\b")).End();
  // Folders alone count as extracted, so the run ends in Success rather than the Warning of an
  // empty run.
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_TRUE(fs::is_directory(dest_ / "a/b"));
}

TEST_F(ExtractTest, MasksSelectEntriesAndFolderMasksKeepGoing) {
  TestArchive archive;
  archive.File(DirEntry("doc"))
      .File(FileEntry("doc\\a.txt", "a"))
      .File(FileEntry("doc\\b.bin", "b"))
      .File(FileEntry("c.txt", "c"))
      .File(FileEntry("sub\\__zof_hidden", "h"))
      .End();
  // The mask "doc" matches the folder and everything under it, so c.txt and the entry under sub
  // stay out.
  Run(archive, 'X', {"doc"});
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/doc", "dest/doc/a.txt", "dest/doc/b.bin"}));

  // dest is emptied between the two runs because Tree would see anything left over.
  fs::remove_all(dest_);
  fs::create_directories(dest_);
  // "*.txt" also matches names inside folders, so doc\a.txt comes out along with c.txt, but
  // doc\b.bin does not.
  Run(archive, 'X', {"*.txt"});
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/c.txt", "dest/doc", "dest/doc/a.txt"}));
}

TEST_F(ExtractTest, TestModeWritesNothingButChecksEveryEntry) {
  TestEntry bad = FileEntry("bad.txt", "payload");
  bad.HasCrc = true;
  bad.Crc = 1;
  TestArchive archive;
  archive.File(DirEntry("d")).File(FileEntry("d\\ok.txt", "fine")).File(bad).End();
  // 'T' decodes and checks every entry, the folder included, without creating anything, and it
  // still reports the CRC failure.
  EXPECT_EQ(Run(archive, 'T'), ExitCode::CrcError);
  EXPECT_EQ(Tree(), Strings{"dest"});
  EXPECT_TRUE(Logged("CRC failed in bad.txt"));
}

TEST_F(ExtractTest, DamagedFileHeaderIsReportedAndStillExtracted) {
  TestEntry e = FileEntry("hurt.txt", "data");
  // Only the header checksum is broken. The header stays readable, so the entry is still extracted
  // and the run ends in Warning with the corrupt message.
  e.BreakHeaderCrc = true;
  TestArchive archive;
  archive.File(e).End();
  EXPECT_EQ(Run(archive), ExitCode::Warning);
  EXPECT_TRUE(Logged("The file \"hurt.txt\" header is corrupt"));
  EXPECT_EQ(Read("hurt.txt"), "data");
}

TEST_F(ExtractTest, EncryptedEntryWithoutPasswordAsksAndACancelEndsTheArchive) {
  TestEntry e = FileEntry("secret.txt", "0123456789abcdef");
  // ScriptedCallbacks::AskPassword returns false with an empty buffer, and the run treats that as
  // a cancel. secret.txt is not written, open.txt is never reached and the log says the password
  // was wrong.
  e.Flags = FileEncrypted;
  TestArchive archive;
  archive.File(e).File(FileEntry("open.txt", "o")).End();
  EXPECT_EQ(Run(archive), ExitCode::Warning);
  EXPECT_FALSE(Exists("secret.txt"));
  EXPECT_FALSE(Exists("open.txt"));
  EXPECT_EQ(user_.PasswordAsked, std::vector<std::string>{"secret.txt"});
  EXPECT_TRUE(Logged("Wrong password for secret.txt"));
}

// Names that try to leave the destination, or that the platform cannot take.
// Whatever they are, nothing appears outside dest.
struct HostileName {
  const char* Name;
  bool Unicode;       // the bytes are UTF-8 with FileUnicodeName
  const char* Where;  // where the file must land, relative to dest ("" = nowhere)
};

class HostileNameTest : public ExtractTest, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileNameTest, StaysUnderTheDestination) {
  const HostileName& p = GetParam();
  // Each name becomes a single file entry holding "evil". The Unicode cases add FileUnicodeName so
  // that the name is read as UTF-8.
  TestEntry e = FileEntry(p.Name, "evil");
  if (p.Unicode) e.Flags |= FileUnicodeName;
  TestArchive archive;
  archive.File(e).End();
  Run(archive);
  // Tree gives paths relative to root_, so any path not starting with "dest" was written beside
  // the destination.
  for (const std::string& name : Tree()) {
    EXPECT_EQ(name.rfind("dest", 0), 0u) << name << " written outside the destination";
  }
  // An empty Where means no file is expected, as with names made only of parent references.
  if (p.Where[0] != 0) {
    EXPECT_EQ(Read(p.Where), "evil") << p.Name;
  }
}

// The cases expect parent references to be dropped and leading slashes, drive letters and a UNC
// server and share to be stripped. The folder after a drive stays. Control characters and device
// names such as CON are kept as they are natively.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileName{"..\\escape.txt", false, "escape.txt"},
                      HostileName{"../escape.txt", false, "escape.txt"},
                      HostileName{"a\\..\\..\\escape.txt", false, "escape.txt"},
                      HostileName{"\\abs.txt", false, "abs.txt"},
                      HostileName{"/abs.txt", false, "abs.txt"},
                      HostileName{"c:..\\drive.txt", false, "drive.txt"},
                      HostileName{"C:\\dir\\drive.txt", false, "dir/drive.txt"},
                      HostileName{"\\\\server\\share\\unc.txt", false, "unc.txt"},
                      HostileName{"..", false, ""},
                      HostileName{"..\\..", false, ""},
                      HostileName{"..\\wide.txt", true, "wide.txt"},
                      HostileName{"..", true, ""},
                      HostileName{"x\\..\\..", true, ""},
                      HostileName{"ctl\x01\x1f.txt", false, "ctl\x01\x1f.txt"},
                      HostileName{"CON", false, "CON"},
                      HostileName{"aux.txt", false, "aux.txt"}));

// The destination and an entry's name together pass the 1023 characters of
// a path: the entry is an error (and nothing is written for it), never a file
// or folder under the first 1023 characters. One character less fits.
TEST_F(ExtractTest, NameBeyondThePathLimitIsAnErrorNotACutName) {
  // kMaxPath − 1 leaves room for the terminator, and the dest string plus one separator is taken
  // off. With a dest of 20 characters, room is kMaxPath − 22.
  const size_t room = kMaxPath - 1 - (dest_.string().size() + 1);  // for the name
  std::string folders;
  while (folders.size() + 200 < room - 100) folders += std::string(199, 'd') + "\\";
  // The same names run once as OEM names and once as UTF-8 with FileUnicodeName.
  for (bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "UTF-8 name" : "OEM name");
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    // The stored error code and the log are cleared each pass, because Run returns StoredCode and
    // Logged scans every line.
    ErrorReporter::Reset();
    host_.Lines.clear();
    // fits uses exactly room characters, while over and overFolder use one more. Only those two
    // overlong names contain 'o' or 'v', so the scan at the end catches any truncated name that
    // was written.
    const std::string fits = folders + std::string(room - folders.size(), 'f');
    const std::string over = folders + std::string(room + 1 - folders.size(), 'o');
    const std::string overFolder = folders + std::string(room + 1 - folders.size(), 'v');
    TestEntry entries[] = {FileEntry(over, "cut"), DirEntry(overFolder), FileEntry(fits, "whole"),
                           FileEntry("after.txt", "after")};
    TestArchive archive;
    for (TestEntry& e : entries) {
      if (unicode) e.Flags |= FileUnicodeName;
      archive.File(e);
    }
    archive.End();
    EXPECT_EQ(Run(archive), ExitCode::CreateError);
    EXPECT_TRUE(Logged("Cannot create " + over));
    EXPECT_TRUE(Logged("Cannot create folder " + overFolder));
    std::string fitsPath = fits;
    // Archive separators become '/' so that Read can open the path under dest.
    std::replace(fitsPath.begin(), fitsPath.end(), '\\', '/');
    EXPECT_EQ(Read(fitsPath), "whole");
    EXPECT_EQ(Read("after.txt"), "after");
    for (const std::string& name : Tree()) {
      EXPECT_EQ(name.find('o'), std::string::npos) << "a cut name was written: " << name;
      EXPECT_EQ(name.find('v'), std::string::npos) << "a cut folder was made: " << name;
    }
  }
}

TEST_F(ExtractTest, UnicodeNamesInBothEncodingsKeepTheirCharacters) {
  // UTF-8 form (no zero byte in the name).
  TestEntry utf8 = FileEntry("caf\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac.txt", "u");
  // With FileUnicodeName and no zero byte, the whole name is read as UTF-8.
  utf8.Flags = FileUnicodeName;
  // OEM name, a zero byte, then the packed form: high byte 0x04, flag byte
  // 0b00010101: "a" as it is, then three units 0x04xx (Cyrillic).
  std::string packed("x.txt", 5);
  // The zero byte ends the OEM name "x.txt" and starts the packed Unicode form. Read shows that
  // the packed form decides the name.
  packed.push_back('\0');
  packed += std::string("\x04\x15\x61\x30\x31\x32", 6);
  TestEntry oem = FileEntry(packed, "c");
  oem.Flags = FileUnicodeName;
  TestArchive archive;
  archive.File(utf8).File(oem).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_EQ(Read("caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.txt"), "u");
  EXPECT_EQ(Read("a\xd0\xb0\xd0\xb1\xd0\xb2"), "c");  // "a" + U+0430..U+0432
}

}  // namespace

namespace {

TEST_F(ExtractTest, UnicodeFolderNamedDotDotDoesNotTouchTheParent) {
  // The UTF-16 form keeps a trailing ".." where the narrow form drops it; a
  // folder entry must not give its attributes to the folder above dest.
  for (const char* name : {"..", "x\\..\\.."}) {
    TestEntry e = DirEntry(name);
    e.Flags |= FileUnicodeName;
    // Read-only folder attributes. If they reached root_, the folder above dest, root_ would lose
    // its write bit.
    e.Attributes = kAttrDirectory | kAttrReadOnly;
    TestArchive archive;
    archive.File(e).End();
    Run(archive);
    struct stat info {};
    ASSERT_EQ(stat(root_.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u) << name << ": the parent became read-only";
    // Gives root_ its write bits back so that the next name and TearDown start from a writable
    // parent.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
  }
}

}  // namespace

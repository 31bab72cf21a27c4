// The Windows-only paths of the extraction, run under Wine: alternate streams
// ("STM"), security descriptors ("ACL") and the short-name fix. Natively these
// paths do not exist and the tests are skipped.
#include <gtest/gtest.h>

#include "pack/archive_writer.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/security.hpp"
#include "tests/unit/extract_test_support.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::vector<uint8_t> Utf16Le(const std::string& ascii) {
  std::vector<uint8_t> bytes;
  for (char c : ascii) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

// Everyone (S-1-1-0) as owner and group, a list that allows Everyone
// everything and an empty system list (sent along when the security privilege
// is held). Owner at 20, group at 32, lists at daclOffset (44) and 72.
std::vector<uint8_t> Descriptor(uint32_t daclOffset) {
  const uint8_t everyone[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  std::vector<uint8_t> d = {1, 0, 0x14, 0x80, 20, 0, 0, 0, 32, 0, 0, 0, 72, 0, 0, 0, 0, 0, 0, 0};
  d[16] = static_cast<uint8_t>(daclOffset);
  d.insert(d.end(), everyone, everyone + 12);
  d.insert(d.end(), everyone, everyone + 12);
  const uint8_t acl[8] = {2, 0, 28, 0, 1, 0, 0, 0};
  const uint8_t ace[8] = {0, 0, 20, 0, 0xFF, 0x01, 0x1F, 0x00};
  d.insert(d.end(), acl, acl + 8);
  d.insert(d.end(), ace, ace + 8);
  d.insert(d.end(), everyone, everyone + 12);
  const uint8_t emptyAcl[8] = {2, 0, 8, 0, 0, 0, 0, 0};
  d.insert(d.end(), emptyAcl, emptyAcl + 8);
  return d;
}

class WinExtractTest : public ExtractTest {
 protected:
  void SetUp() override {
    if (!kHasSecurityAndStreams) GTEST_SKIP() << "streams and security exist only on Windows";
    ExtractTest::SetUp();
  }
  // An archive of one file followed by service sub-blocks.
  std::vector<uint8_t> Archive(const std::string& name, uint32_t attributes,
                               const std::vector<ServiceBlock>& blocks) {
    MemoryArchiveOutput out;
    ArchiveWriter writer(out);
    writer.Begin();
    EntryInfo info;
    info.Name = name;
    info.Attributes = attributes;
    info.Times.Modification.Year = 2020;
    info.Times.Modification.Month = 5;
    info.Times.Modification.Day = 6;
    info.Times.Modification.Hour = 7;
    writer.AddFile(info, Bytes("main data"));
    for (const ServiceBlock& block : blocks) writer.AddServiceBlock(block);
    writer.End();
    return out.Bytes;
  }
  static ServiceBlock Stream(const std::string& streamName, const std::string& data) {
    ServiceBlock block;
    block.Name = kStreamBlockName;
    block.ServiceData = Utf16Le(streamName);
    block.Data = Bytes(data);
    return block;
  }
};

TEST_F(WinExtractTest, StreamsLandBesideTheirFile) {
  // Wine has no real streams: "a.txt:info" becomes a file of that name.
  ASSERT_EQ(RunBytes(Archive("a.txt", kAttrArchive,
                             {Stream(":info", "stream one"), Stream(":..\\..\\up", "two")})),
            ExitCode::Success);
  EXPECT_EQ(Read("a.txt"), "main data");
  EXPECT_EQ(Read("a.txt:info"), "stream one");
  EXPECT_EQ(Read("a.txt:up"), "two");  // the path part of the stream name is dropped
}

TEST_F(WinExtractTest, ReadOnlyFileKeepsItsAttributeAndTime) {
  ASSERT_EQ(RunBytes(Archive("ro.txt", kAttrArchive | kAttrReadOnly, {Stream(":s", "x")})),
            ExitCode::Success);
  std::string path = (dest_ / "ro.txt").string();
  EXPECT_NE(GetAttributes(path.c_str(), nullptr) & kAttrReadOnly, 0u);
  EXPECT_EQ(Read("ro.txt:s"), "x");
  FoundEntry found;
  ASSERT_TRUE(LookUpEntry(path.c_str(), nullptr, &found));
  EXPECT_EQ(found.ModificationTime.Year, 2020u);
  EXPECT_EQ(found.ModificationTime.Hour, 7u);
}

TEST_F(WinExtractTest, BadStreamNamesAreCrcErrors) {
  EXPECT_EQ(RunBytes(Archive("b.txt", kAttrArchive, {Stream("nocolon", "x")})), ExitCode::CrcError);
  EXPECT_EQ(Read("b.txt"), "main data");
  EXPECT_EQ(RunBytes(Archive("c.txt", kAttrArchive, {Stream(":" + std::string(1100, 'n'), "x")})),
            ExitCode::CrcError);
}

TEST_F(WinExtractTest, SecurityDescriptorIsAppliedOnlyWhenItFits) {
  ServiceBlock acl;
  acl.Name = kSecurityBlockName;
  acl.Data = Descriptor(44);
  EXPECT_EQ(RunBytes(Archive("s.txt", kAttrArchive, {acl})), ExitCode::Success);
  acl.Data = Descriptor(200);  // the list would lie beyond the bytes
  EXPECT_EQ(RunBytes(Archive("t.txt", kAttrArchive, {acl})), ExitCode::Warning);
  EXPECT_EQ(Read("t.txt"), "main data");
}

#ifdef _WIN32
TEST_F(WinExtractTest, ShortNameOfAnotherFileIsFreedWithoutAsking) {
  std::ofstream(dest_ / "longfilename.txt") << "long";
  char shortPath[MAX_PATH] = {};
  std::string longPath = (dest_ / "longfilename.txt").string();
  ASSERT_NE(GetShortPathNameA(longPath.c_str(), shortPath, MAX_PATH), 0u);
  std::string shortName = fs::path(shortPath).filename().string();
  FoundEntry found;
  ASSERT_TRUE(LookUpEntry(longPath.c_str(), nullptr, &found));
  if (shortName == "longfilename.txt" || found.ShortName[0] == 0) {
    GTEST_SKIP() << "this system reports no 8.3 name in directory searches";
  }
  // Wine derives an alias from a hash of the long name, so a file renamed back
  // gets the same alias again and the fix cannot free the name there; on
  // Windows the alias is allocated anew.
  if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "8.3 aliases are hashes under Wine";
  }
  TestArchive archive;
  archive.File(FileEntry(shortName, "new file")).End();
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_TRUE(user_.Asked.empty());
  EXPECT_EQ(Read("longfilename.txt"), "long");
  EXPECT_EQ(Read(shortName), "new file");
}
#endif

}  // namespace

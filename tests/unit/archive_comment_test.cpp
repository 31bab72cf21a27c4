// The archive comment and service data: narrow and UTF-16 comments, the cases
// that yield no comment, damaged data, and service data written to a file.
#include "archive/archive_comment.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "archive/service_data.hpp"
#include "archive_test_support.hpp"
#include "sfx_scripted_host.hpp"

namespace {

class ArchiveCommentTest : public ::testing::Test {
 protected:
  void SetUp() override { ErrorReporter::Reset(); }
  bool Open(const Bytes& bytes) {
    file_.reset(new TempArchive(bytes));
    return reader.Open(file_->path.c_str(), nullptr) && reader.CheckArchive(false);
  }
  // The comment, or "<none>".
  std::string Comment() {
    ByteArray text;
    if (!ReadComment(reader, text)) return "<none>";
    return std::string(reinterpret_cast<const char*>(text.Data()), text.Size());
  }

  ScriptedHost host;
  ArchiveReader reader;
  std::unique_ptr<TempArchive> file_;
};

TEST_F(ArchiveCommentTest, CommentForms) {
  const Bytes tail = Concat({StoredFile("a", "x"), EndHeaderBytes()});
  struct Case {
    const char* what;
    Bytes blocks;
    std::string expected;
  } cases[] = {
      {"narrow", StoredService("CMT", Bytes{'H', 'e', 'l', 'l', 'o'}), "Hello"},
      {"utf16", StoredService("CMT", Bytes{0x48, 0, 0x69, 0}, kCommentIsUtf16), "Hi"},
      {"utf16 odd byte", StoredService("CMT", Bytes{0x48, 0, 0x69, 0, 0x41}, kCommentIsUtf16),
       "Hi"},
      {"utf16 non-ASCII", StoredService("CMT", Bytes{0xE4, 0, 0x21, 0}, kCommentIsUtf16),
       "\xC3\xA4!"},
      {"empty", StoredService("CMT", Bytes{}), "<none>"},
      {"after another sub-block",
       Concat({StoredService("XYZ", Bytes{1}), StoredService("CMT", Bytes{'c'})}), "c"},
      {"damaged header", StoredService("CMT", Bytes{'c'}, 0, true), "<none>"},
  };
  for (const Case& c : cases) {
    // The case label is streamed into every assertion so that a failure names the case that broke.
    ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), c.blocks, tail}))) << c.what;
    int64_t before = reader.Tell();
    EXPECT_EQ(Comment(), c.expected) << c.what;
    // ReadComment must return the reader to the position it found, so later block reads start
    // where they were.
    EXPECT_EQ(reader.Tell(), before) << c.what;
    // Close before the next case, because Open replaces file_ and reopens the reader.
    reader.Close();
  }
}

// The comment block is only looked for directly after the main header, so a CMT block placed after
// the first file leaves HasComment false.
TEST_F(ArchiveCommentTest, CommentAfterFirstFileIsNotSeen) {
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), StoredFile("a", "x"),
                           StoredService("CMT", Bytes{'c'}), EndHeaderBytes()})));
  EXPECT_FALSE(reader.HasComment);
  EXPECT_EQ(Comment(), "<none>");
}

TEST_F(ArchiveCommentTest, OldStyleCommentGivesNoText) {
  // This builds a main header with the old-comment flag and an embedded old comment block.
  // Finish(13) limits the CRC to the first 13 bytes, so the embedded block does not break the
  // header check. HasComment is set, yet ReadComment yields no text.
  Bytes old = RawHeader(kMainHeaderType, MainOldComment)
                  .Le16(0)
                  .Le32(0)
                  .Add(RawHeader(kOldCommentType, 0).Le16(2).Add("hi").Finish())
                  .Finish(13);
  ASSERT_TRUE(Open(Concat({Signature(), old, StoredFile("a", "x"), EndHeaderBytes()})));
  EXPECT_TRUE(reader.HasComment);
  EXPECT_EQ(Comment(), "<none>");
}

TEST_F(ArchiveCommentTest, DamagedCommentDataIsCrcError) {
  Bytes block = StoredService("CMT", Bytes{'a', 'b', 'c'});
  // Flipping the last data byte keeps the header intact but breaks the data CRC, so no comment is
  // returned and CrcError is stored.
  block.back() ^= 1;
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), block, EndHeaderBytes()})));
  EXPECT_EQ(Comment(), "<none>");
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CrcError);
}

TEST_F(ArchiveCommentTest, ServiceDataChecks) {
  // Unsupported method: no data, no exit code.
  Bytes bad = FileHeaderStart(kServiceType, 0, 1, 1, 3).Add("STM").Finish();
  // Byte 25 is the method byte. Editing it invalidates the header CRC, so the bytes are loaded
  // into a fresh RawHeader and finished again; only the method is then wrong.
  bad[25] = 0x36;
  RawHeader fixed(kServiceType, 0);
  fixed.bytes = bad;
  bad = fixed.Finish();
  // This is the one data byte that the packed size 1 announces.
  bad.push_back('z');
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), bad, EndHeaderBytes()})));
  // ReadServiceData works on the block that ReadBlock has just made current.
  ASSERT_GT(reader.ReadBlock(), 0);
  ByteArray data;
  EXPECT_FALSE(ReadServiceData(reader, &data, nullptr));
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
  // Damaged header: CrcError.
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), StoredService("STM", Bytes{1}, 0, true),
                           EndHeaderBytes()})));
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_FALSE(ReadServiceData(reader, &data, nullptr));
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CrcError);
  // A stored sub-block claiming a huge unpacked size allocates only its data.
  ErrorReporter::Reset();
  // The packed size is 2 and the claimed unpacked size is 0xF0000000. The CRC is taken over "ok",
  // so the stored data must come back as exactly those two bytes.
  Bytes huge = FileHeaderStart(kServiceType, 0, 2, 0xF0000000u, 3, kHostWin32, 0, Crc32("ok", 2))
                   .Add("STM")
                   .Finish();
  huge.push_back('o');
  huge.push_back('k');
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), huge, EndHeaderBytes()})));
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_TRUE(ReadServiceData(reader, &data, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), data.Size()), "ok");
}

Bytes ReadVector(const std::string& name) {
  // A missing vector file gives an empty Bytes, which the non-empty assertions below catch.
  std::ifstream in(ZOF_SOURCE_DIR "/tests/vectors/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ArchiveCommentTest, PackedCommentIsDecoded) {
  const Bytes stream = ReadVector("lz-delta-tables.stream");
  const Bytes expected = ReadVector("lz-delta-tables.out");
  ASSERT_FALSE(stream.empty());
  ASSERT_FALSE(expected.empty());
  for (bool damaged : {false, true}) {
    ErrorReporter::Reset();
    RawHeader h = FileHeaderStart(kServiceType, 0, static_cast<uint32_t>(stream.size()),
                                  static_cast<uint32_t>(expected.size()), 3, kHostWin32, 0,
                                  Crc32(expected.data(), expected.size()) ^ (damaged ? 1 : 0));
    h.bytes[25] = 0x33;  // Method: compressed
    h.Add("CMT");
    ASSERT_TRUE(
        Open(Concat({Signature(), MainHeaderBytes(), h.Finish(), stream, EndHeaderBytes()})));
    EXPECT_EQ(Comment(), damaged ? "<none>" : std::string(expected.begin(), expected.end()));
    EXPECT_EQ(ErrorReporter::StoredCode, damaged ? ExitCode::CrcError : ExitCode::Success);
    reader.Close();
  }
}

// With a null array and an open file, ReadServiceData writes the block's data into the file.
TEST_F(ArchiveCommentTest, ServiceDataIntoFile) {
  ASSERT_TRUE(
      Open(Concat({Signature(), MainHeaderBytes(),
                   StoredService("STM", Bytes{'s', 't', 'r', 'e', 'a', 'm'}), EndHeaderBytes()})));
  ASSERT_GT(reader.FindServiceBlock("STM"), 0);
  std::string outPath = file_->path + ".out";
  {
    FileHandle out;
    ASSERT_TRUE(out.Create(outPath.c_str(), nullptr));
    EXPECT_TRUE(ReadServiceData(reader, nullptr, &out));
    // The handle is closed inside the inner scope so the bytes are on disk before the ifstream
    // reads them.
    out.Close();
  }
  std::ifstream in(outPath, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "stream");
  std::remove(outPath.c_str());
}

}  // namespace

// The archive reader on hand-built archives: exact field values, names, times,
// sizes, the signature search window and every header check with its message
// and exit code.
#include "archive/archive_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "archive/packed_unicode_name.hpp"
#include "archive_test_support.hpp"
#include "platform/error_reporter.hpp"
#include "sfx_scripted_host.hpp"

namespace {

constexpr uint32_t kDos = 0x5A6E5A2F;  // 2025-03-14 11:17:30

class ArchiveReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ErrorReporter::Reset(); }

  // Opens bytes with CheckArchive(tolerate); the file stays until the test ends.
  bool Open(const Bytes& bytes, bool tolerate = false) {
    file_.reset(new TempArchive(bytes));
    if (!reader.Open(file_->path.c_str(), nullptr)) return false;
    return reader.CheckArchive(tolerate);
  }
  // The distinct error lines (the comment pre-scan of CheckArchive reads the
  // first block after the main header too, so its message can come twice).
  std::string ErrorText() const {
    std::string all, last;
    for (const auto& line : host.Lines) {
      if (line.IsError && line.Text != last) all += line.Text + "\n";
      if (line.IsError) last = line.Text;
    }
    return all;
  }
  ScriptedHost host;
  ArchiveReader reader;
  std::unique_ptr<TempArchive> file_;
};

TEST_F(ArchiveReaderTest, FileHeaderFieldsDecodeExactly) {
  const Bytes name = {'a', 'b', 'c', 0, 0x04, 0xD8, 0x01, 0x10, 0xB1, 0x03, 0x41};
  const uint16_t flags = FileLargeSizes | FileUnicodeName | FileHasSalt | FileExtTime;
  Bytes header =
      FileHeaderStart(kFileHeaderType, flags, 0x10, 0x20, static_cast<uint16_t>(name.size()),
                      kHostWin32, 0x21, 0xDEADBEEF, kDos)
          .Le32(0)  // PackedSizeHigh
          .Le32(1)  // UnpackedSizeHigh
          .Add(name)
          .Add(Bytes{1, 2, 3, 4, 5, 6, 7, 8})  // salt
          .Le16(0xDB08)  // mod: odd second + 1 byte; creation: 3 bytes; archive
          .Le8(0x12)
          .Le32(kDos)
          .Add(Bytes{1, 2, 3})
          .Le32(kDos)
          .Finish();
  ASSERT_TRUE(
      Open(Concat({Signature(), MainHeaderBytes(), header, Bytes(0x10, 'x'), EndHeaderBytes()})));
  EXPECT_EQ(reader.SfxOffset, 0u);
  ASSERT_EQ(reader.ReadBlock(), static_cast<int>(header.size()));
  const FileHeader& f = reader.File;
  EXPECT_EQ(reader.CurrentType, kFileHeaderType);
  EXPECT_EQ(reader.BlockStart, 20);
  EXPECT_EQ(reader.NextBlockStart, static_cast<int64_t>(20 + header.size() + 0x10));
  EXPECT_EQ(f.FullPackedSize, 0x10u);
  EXPECT_EQ(f.FullUnpackedSize, 0x100000020u);
  EXPECT_EQ(f.DataCrc, 0xDEADBEEFu);
  EXPECT_EQ(f.Attributes, 0x21u);
  EXPECT_EQ(f.NeededVersion, kVersion29);
  EXPECT_EQ(f.Method, kMethodStored);
  EXPECT_STREQ(f.Name, "abc");
  EXPECT_EQ(std::u16string(f.WideName), u"abc\u0410\u03B1A");
  EXPECT_TRUE(f.HasFlag(FileUnicodeName));
  EXPECT_EQ(f.Salt[0], 1);
  EXPECT_EQ(f.Salt[7], 8);
  EXPECT_EQ(f.ModTime.Year, 2025u);
  EXPECT_EQ(f.ModTime.Month, 3u);
  EXPECT_EQ(f.ModTime.Day, 14u);
  EXPECT_EQ(f.ModTime.Hour, 11u);
  EXPECT_EQ(f.ModTime.Minute, 17u);
  EXPECT_EQ(f.ModTime.Second, 31u);
  EXPECT_EQ(f.ModTime.Fraction, 0x120000u);
  EXPECT_EQ(f.CreateTime.Second, 30u);
  EXPECT_EQ(f.CreateTime.Fraction, 0x030201u);
  EXPECT_EQ(f.AccessTime.Year, 0u);
  EXPECT_EQ(f.ArchiveTime.Year, 2025u);
  EXPECT_EQ(f.ArchiveTime.Fraction, 0u);
  EXPECT_FALSE(reader.BrokenHeader);
  EXPECT_EQ(reader.LastHeaderCrc, f.HeaderCrc);
  reader.SkipBlock();
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_EQ(reader.CurrentType, kEndHeaderType);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
}

TEST_F(ArchiveReaderTest, SizesUnknownAndLarge) {
  struct Case {
    uint16_t flags;
    uint32_t unpacked;
    uint32_t high;
    uint64_t expected;
  } cases[] = {
      {0, 0xFFFFFFFFu, 0, 0x7FFFFFFF00000000u},       // unknown size
      {FileLargeSizes, 0xFFFFFFFFu, 0, 0xFFFFFFFFu},  // large: taken as stored
      {FileLargeSizes, 5, 0x12345678, 0x1234567800000005u},
      {0, 7, 0, 7},
  };
  for (const Case& c : cases) {
    RawHeader h = FileHeaderStart(kFileHeaderType, c.flags, 0, c.unpacked, 1);
    if (c.flags & FileLargeSizes) h.Le32(0).Le32(c.high);
    h.Add("f");
    ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h.Finish()})));
    ASSERT_GT(reader.ReadBlock(), 0);
    EXPECT_EQ(reader.File.FullUnpackedSize, c.expected) << c.unpacked;
    reader.Close();
  }
}

TEST_F(ArchiveReaderTest, NamesUtf8PackedSlashesAndEmptyUnicode) {
  static const std::string kLongOem(kMaxPath - 1, 'a');
  struct Case {
    Bytes name;
    uint16_t flags;
    const char* oem;
    std::u16string wide;
    bool unicodeKept;
  } cases[] = {
      // UTF-8 (no zero byte): wide form decoded, Name its OEM (CP437) form.
      {{'d', '/', 0xC3, 0xA4, '.', 't'}, FileUnicodeName, "d\\\x84.t", u"d\\\u00E4.t", true},
      // Packed form against "abc": one run of 3 copied units.
      {{'a', 'b', 'c', 0, 0x00, 0xC0, 0x01}, FileUnicodeName, "abc", u"abc", true},
      // A packed form that decodes to nothing clears the flag.
      {{'x', 0, 0x00}, FileUnicodeName, "x", u"", false},
      // Plain OEM name: slashes become backslashes, no wide form.
      {{'a', '/', 'b'}, 0, "a\\b", u"", false},
      // Longer than the 4095 bytes read and no zero byte in them: neither
      // UTF-8 (its length is not NameSize) nor packed.
      {Bytes(5000, 'a'), FileUnicodeName, kLongOem.c_str(), u"", false},
  };
  for (const Case& c : cases) {
    Bytes h = FileHeaderStart(kFileHeaderType, c.flags, 0, 0, static_cast<uint16_t>(c.name.size()))
                  .Add(c.name)
                  .Finish();
    ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h})));
    ASSERT_GT(reader.ReadBlock(), 0);
    EXPECT_STREQ(reader.File.Name, c.oem);
    EXPECT_EQ(std::u16string(reader.File.WideName), c.wide);
    EXPECT_EQ(reader.File.HasFlag(FileUnicodeName), c.unicodeKept);
    reader.Close();
  }
}

TEST(PackedUnicodeName, AllOperationsAndBounds) {
  const Bytes ref = {'a', 'b', 'c', 'd'};
  WideChar out[16];
  // H=0x04; flags 0xD8: run of 3, high-byte unit, full unit, low-byte unit;
  // then flags 0xC0: corrected run of 2 (K=1) over ref[6], ref[7] (beyond: 0).
  const Bytes enc = {0x04, 0xD8, 0x01, 0x10, 0xB1, 0x03, 0x41, 0xC0, 0x80, 0x01};
  EXPECT_EQ(DecodePackedUnicodeName(ref.data(), ref.size(), enc.data(), enc.size(), out, 16), 8u);
  EXPECT_EQ(std::u16string(out), u"abc\u0410\u03B1A\u0401\u0401");
  // A full output stops the run and is terminated at capacity - 1.
  const Bytes run = {0x00, 0xC0, 0x7F};
  EXPECT_EQ(DecodePackedUnicodeName(ref.data(), ref.size(), run.data(), run.size(), out, 4), 3u);
  EXPECT_EQ(std::u16string(out), u"abc");
  // Truncated input: a full unit missing its second byte yields nothing more.
  const Bytes cut = {0x00, 0x80, 0x41};
  EXPECT_EQ(DecodePackedUnicodeName(ref.data(), ref.size(), cut.data(), cut.size(), out, 16), 0u);
}

TEST_F(ArchiveReaderTest, HostSystemAndOldDirectoryRules) {
  struct Case {
    uint8_t host;
    uint8_t version;
    uint32_t attributes;
    uint16_t flags;
    uint32_t expectedAttributes;
    bool directory;
    uint32_t afterNormalize;
  } cases[] = {
      {kHostWin32, kVersion29, 0x27, 0, 0x27, false, 0x27},
      {kHostUnix, kVersion29, 0x81A4, 0, 0x81A4, false, 0x20},  // replaced only on extraction
      {6, kVersion29, 0x81A4, 0, 0x20, false, 0x20},            // unknown: replaced at once
      {6, kVersion29, 0x41ED, FileDirectoryMask, 0x10, true, 0x10},
      {kHostDos, 15, 0x10, 0, 0x10, true, 0x10},  // old version: attribute marks a directory
      {kHostDos, kVersion29, 0x10, 0, 0x10, false, 0x10},
  };
  for (const Case& c : cases) {
    Bytes h =
        FileHeaderStart(kFileHeaderType, c.flags, 0, 0, 1, c.host, c.attributes, 0, kDos, c.version)
            .Add("d")
            .Finish();
    ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h})));
    ASSERT_GT(reader.ReadBlock(), 0);
    EXPECT_EQ(reader.File.Attributes, c.expectedAttributes) << int(c.host);
    EXPECT_EQ(reader.IsDirectory(), c.directory) << int(c.host);
    reader.NormalizeAttributes();
    EXPECT_EQ(reader.File.Attributes, c.afterNormalize) << int(c.host);
    reader.Close();
  }
  // Volume label: DOS-family host with attribute 0x08.
  Bytes label = FileHeaderStart(kFileHeaderType, 0, 0, 0, 1, kHostDos, 0x08).Add("L").Finish();
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), label})));
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_TRUE(reader.IsVolumeLabel());
}

TEST_F(ArchiveReaderTest, ServiceDataLengthIgnoresLargeSizesAndTimes) {
  // HeaderSize - NameSize - 32 bytes follow the name even with 0x0100 and 0x1000.
  Bytes h = FileHeaderStart(kServiceType, FileLargeSizes | FileExtTime, 0, 0, 3)
                .Le32(0)
                .Le32(0)
                .Add("STM")
                .Add(Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
                .Finish();
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h})));
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_STREQ(reader.Service.Name, "STM");
  // 18 bytes do not fit behind the name at offset 43: they read as zeros.
  ASSERT_EQ(reader.Service.ServiceData.Size(), h.size() - 3 - 32);
  EXPECT_EQ(reader.Service.ServiceData[0], 0);
}

// Signature placed at an offset in a zero-filled image.
Bytes WithSignatureAt(size_t offset) {
  Bytes image(offset, 0);
  return Concat({image, Signature(), MainHeaderBytes(), StoredFile("a", "x"), EndHeaderBytes()});
}

TEST_F(ArchiveReaderTest, SignatureSearchWindow) {
  struct Case {
    size_t offset;
    bool found;
  } cases[] = {{0, true},    {1, false},     {6, false},     {7, true},
               {1000, true}, {524272, true}, {524273, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Open(WithSignatureAt(c.offset)), c.found) << c.offset;
    if (c.found) {
      EXPECT_EQ(reader.SfxOffset, c.offset);
      ASSERT_GT(reader.ReadBlock(), 0);
      EXPECT_STREQ(reader.File.Name, "a");
    }
    reader.Close();
  }
  EXPECT_FALSE(Open(Bytes{0x5A, 0x6F, 0x66}));  // fewer than 7 bytes
  EXPECT_EQ(ErrorText(), "");                   // no message from CheckArchive itself
}

TEST_F(ArchiveReaderTest, MainHeaderChecks) {
  const Bytes rest = Concat({StoredFile("a", "x"), EndHeaderBytes()});
  // Damaged main header: message 124; refused unless tolerated.
  EXPECT_FALSE(Open(Concat({Signature(), MainHeaderBytes(0, true), rest})));
  EXPECT_EQ(ErrorText(), "The archive header is corrupt\n");
  EXPECT_TRUE(Open(Concat({Signature(), MainHeaderBytes(0, true), rest}), true));
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_STREQ(reader.File.Name, "a");
  // Cipher version 36 is read, 37 is refused with Warning.
  for (uint8_t version : {36, 37}) {
    ErrorReporter::Reset();
    Bytes main =
        RawHeader(kMainHeaderType, MainHasCipherVersion).Le16(0).Le32(0).Le8(version).Finish();
    // Not encrypted, so version 36 opens without a decryptor.
    EXPECT_EQ(Open(Concat({Signature(), main, rest})), version == 36);
    EXPECT_EQ(reader.Main.HeaderCipherVersion, version);
    EXPECT_EQ(ErrorReporter::StoredCode, version == 36 ? ExitCode::Success : ExitCode::Warning);
  }
  // Old-style comment: the CRC covers 13 bytes, the rest is skipped by HeaderSize.
  Bytes old = RawHeader(kMainHeaderType, MainOldComment)
                  .Le16(0)
                  .Le32(0)
                  .Add(Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66})
                  .Finish(13);
  host.Lines.clear();
  ASSERT_TRUE(Open(Concat({Signature(), old, rest})));
  EXPECT_TRUE(reader.HasComment);
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_STREQ(reader.File.Name, "a");
  EXPECT_EQ(ErrorText(), "");
}

TEST_F(ArchiveReaderTest, UnreadableMainHeaderStillGoesOnToTheCrcCheck) {
  // Nothing after the signature: the comparison with what the reader last read
  // (nothing yet) finds no difference, so the archive opens and has no entry.
  EXPECT_TRUE(Open(Signature()));
  EXPECT_EQ(reader.FindBlock(kFileHeaderType), 0);
  EXPECT_EQ(ErrorText(), "");
}

TEST_F(ArchiveReaderTest, OpenArchiveReportsUnknownFormat) {
  TempArchive file(Bytes(100, 'q'));
  EXPECT_FALSE(reader.OpenArchive(file.path.c_str(), nullptr));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(ErrorText(), "The archive is either in unknown format or damaged\n");
}

TEST_F(ArchiveReaderTest, ShortHeaderSizeIsCorrupt) {
  Bytes tiny = RawHeader(kFileHeaderType, 0).Finish(0, false, 6);
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), tiny, EndHeaderBytes()})));
  EXPECT_EQ(reader.ReadBlock(), 0);
  EXPECT_TRUE(reader.BrokenHeader);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CrcError);
  EXPECT_EQ(ErrorText(), "The file \"???\" header is corrupt\n");
}

TEST_F(ArchiveReaderTest, DamagedFileHeaderIsStillReturned) {
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), StoredFile("bad.txt", "data", 0, true),
                           StoredFile("good.txt", "x"), EndHeaderBytes()})));
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_STREQ(reader.File.Name, "bad.txt");
  EXPECT_TRUE(reader.BrokenHeader);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Warning);
  EXPECT_EQ(ErrorText(), "The file \"bad.txt\" header is corrupt\n");
  reader.SkipBlock();
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_STREQ(reader.File.Name, "good.txt");
}

TEST_F(ArchiveReaderTest, PartialCrcCoversParsedFieldsOnly) {
  // Trailing bytes after the name are outside the CRC with flag 0x0008.
  RawHeader h = FileHeaderStart(kFileHeaderType, FilePartialCrc, 0, 0, 1).Add("p");
  size_t parsed = h.bytes.size();
  h.Add(Bytes{0xEE, 0xEE});
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h.Finish(parsed)})));
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_FALSE(reader.BrokenHeader);
  EXPECT_EQ(ErrorText(), "");
}

TEST_F(ArchiveReaderTest, DamagedCommentBlockIsNotFound) {
  ASSERT_TRUE(
      Open(Concat({Signature(), MainHeaderBytes(), StoredService("CMT", Bytes{'h', 'i'}, 0, true),
                   StoredFile("a", "x"), EndHeaderBytes()})));
  EXPECT_FALSE(reader.HasComment);
  EXPECT_EQ(reader.FindServiceBlock("CMT"), 0);
  EXPECT_STREQ(reader.Service.Name, "CMT- ???");
  // An intact one is found by the pre-scan.
  ASSERT_TRUE(Open(Concat(
      {Signature(), MainHeaderBytes(), StoredService("CMT", Bytes{'h'}), EndHeaderBytes()})));
  EXPECT_TRUE(reader.HasComment);
  EXPECT_EQ(reader.Tell(), 20);  // the pre-scan put the position back
}

TEST_F(ArchiveReaderTest, SizeOverflowStopsReading) {
  // 20 + 41 + 0xFFFFFFFFFFFFFFC3 wraps around to 0.
  Bytes h = FileHeaderStart(kFileHeaderType, FileLargeSizes, 0xFFFFFFC3u, 0, 1)
                .Le32(0xFFFFFFFFu)
                .Le32(0)
                .Add("o")
                .Finish();
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h})));
  EXPECT_EQ(reader.ReadBlock(), 0);
  EXPECT_TRUE(reader.BrokenHeader);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CrcError);
  EXPECT_EQ(ErrorText(), "The file \"???\" header is corrupt\n");
}

TEST_F(ArchiveReaderTest, EndOfFile) {
  // Exactly at the end: no message.
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), StoredFile("a", "x")})));
  ASSERT_GT(reader.ReadBlock(), 0);
  reader.SkipBlock();
  EXPECT_EQ(reader.ReadBlock(), 0);
  EXPECT_EQ(ErrorText(), "");
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
  // Data area cut short: the next block lies beyond the end.
  Bytes cut = Concat({Signature(), MainHeaderBytes(), StoredFile("a", "0123456789")});
  cut.resize(cut.size() - 4);
  ASSERT_TRUE(Open(cut));
  ASSERT_GT(reader.ReadBlock(), 0);
  reader.SkipBlock();
  EXPECT_EQ(reader.ReadBlock(), 0);
  EXPECT_EQ(ErrorText(), "Unexpected end of archive\n");
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Warning);
  // A header cut short is damaged (its CRC fails) but still returned; its name
  // does not fit and reads as zeros.
  ErrorReporter::Reset();
  host.Lines.clear();
  Bytes half = Concat({Signature(), MainHeaderBytes(), StoredFile("abcdef", "")});
  half.resize(half.size() - 3);
  ASSERT_TRUE(Open(half));
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_TRUE(reader.BrokenHeader);
  EXPECT_EQ(ErrorText(), "The file \"\" header is corrupt\n");
}

TEST_F(ArchiveReaderTest, AbsurdPackedSizeEndsAsUnexpectedEnd) {
  // The next block would lie far beyond any seekable position.
  Bytes h = FileHeaderStart(kFileHeaderType, FileLargeSizes, 0, 0, 1)
                .Le32(0x7FFFFF00u)
                .Le32(0)
                .Add("g")
                .Finish();
  ASSERT_TRUE(Open(Concat({Signature(), MainHeaderBytes(), h, EndHeaderBytes()})));
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_EQ(reader.File.FullPackedSize, 0x7FFFFF0000000000u);
  reader.SkipBlock();
  EXPECT_EQ(reader.ReadBlock(), 0);
  EXPECT_EQ(ErrorText(), "Unexpected end of archive\n");
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Warning);
}

TEST_F(ArchiveReaderTest, FindBlockSkipsOtherBlocksAndStopsAtEnd) {
  Bytes other = RawHeader(0x7C, kBlockHasDataSize).Le32(5).Finish();
  Bytes archive = Concat({Signature(), MainHeaderBytes(), other, Bytes(5, 0xAA),
                          RawHeader(kTrailerType, 0).Finish(), StoredService("STM", Bytes{1}),
                          StoredFile("f", "x"), EndHeaderBytes(), StoredFile("after", "y")});
  ASSERT_TRUE(Open(archive));
  EXPECT_GT(reader.FindBlock(kFileHeaderType), 0);
  EXPECT_STREQ(reader.File.Name, "f");
  reader.SkipBlock();
  EXPECT_EQ(reader.FindBlock(kFileHeaderType), 0);  // the end header stops the search
  EXPECT_EQ(reader.CurrentType, kEndHeaderType);
  reader.Seek(20, SeekOrigin::Begin);
  EXPECT_GT(reader.FindServiceBlock("STM"), 0);
  reader.SkipBlock();
  EXPECT_GT(reader.FindBlock(kEndHeaderType), 0);
  EXPECT_EQ(ErrorText(), "");
}

}  // namespace

// DataPipe: reads bounded by the entry's packed size, packed CRC only for
// split parts, memory output that never overruns, test mode, stored copies.
#include <gtest/gtest.h>

#include <numeric>

#include "archive/archive_reader.hpp"
#include "archive/data_pipe.hpp"
#include "tests/unit/extract_test_support.hpp"

// The pipe, the reader and the file handle come from libraries built without
// RTTI: the sanitizer's dynamic-type check cannot look them up here.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("vptr"))), apply_to = function)
#endif

namespace {

// Records every (total, done) pair that the pipe reports as progress.
class ProgressRecorder : public ScriptedCallbacks {
 public:
  void SetProgress(int64_t total, int64_t done) override { Progress.push_back({total, done}); }
  std::vector<std::pair<int64_t, int64_t>> Progress;
};

// SetUp writes 200000 bytes of i*7 + i/251, truncated to a byte, and opens the file as a plain
// reader. The pipe reads from that reader and has no output file.
class PipeTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    data_.resize(200000);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<uint8_t>(i * 7 + i / 251);
    path_ = (root_ / "packed.bin").string();
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(data_.data()),
               static_cast<std::streamsize>(data_.size()));
    ASSERT_TRUE(archive_.Open(path_.c_str(), nullptr));
    pipe_.AttachFiles(&archive_, nullptr);
  }
  std::vector<uint8_t> data_;
  std::string path_;
  ArchiveReader archive_;
  DataPipe pipe_;
};

// The request is 64 bytes but PackedLeft is 30, so the read returns 30, the next read returns 0,
// and the reader has moved exactly 30 bytes.
TEST_F(PipeTest, ReadsStopAtThePackedSize) {
  pipe_.PackedLeft = 30;
  uint8_t buffer[64];
  EXPECT_EQ(pipe_.ReadPacked(buffer, 64), 30);
  EXPECT_EQ(0, memcmp(buffer, data_.data(), 30));
  EXPECT_EQ(pipe_.ReadPacked(buffer, 64), 0);
  EXPECT_EQ(pipe_.PackedRead, 30);
  EXPECT_EQ(pipe_.PackedLeft, 0);
  EXPECT_EQ(archive_.Tell(), 30);

  DataPipe fresh;
  fresh.AttachFiles(&archive_, nullptr);
  EXPECT_EQ(fresh.ReadPacked(buffer, 64), 0);  // PackedLeft 0 from the start
}

// PackedCrc keeps its starting value 0xFFFFFFFF unless the header says the data continues in the
// next part. Then it holds the running CRC, which the check complements to compare with Crc32.
TEST_F(PipeTest, PackedCrcOnlyForPartsThatContinue) {
  uint8_t buffer[100];
  pipe_.PackedLeft = 100;
  pipe_.ReadPacked(buffer, 100);
  EXPECT_EQ(pipe_.PackedCrc, 0xFFFFFFFFu);

  archive_.Seek(0, SeekOrigin::Begin);
  archive_.File.BlockFlags = FileContinuesInNext;
  pipe_.PackedLeft = 100;
  pipe_.ReadPacked(buffer, 100);
  EXPECT_EQ(~pipe_.PackedCrc, Crc32(data_.data(), 100));

  // A sub-block header given as CrcHeader decides instead of the file header.
  FileHeader subBlock;
  // This sub-block header has no FileContinuesInNext flag, so the CRC is left alone even though
  // the file header has it.
  pipe_.CrcHeader = &subBlock;
  pipe_.PackedCrc = 0xFFFFFFFFu;
  pipe_.PackedLeft = 100;
  pipe_.ReadPacked(buffer, 100);
  EXPECT_EQ(pipe_.PackedCrc, 0xFFFFFFFFu);
}

// When the next volume cannot be found, ReadPacked returns -1, sets NextVolumeFailed and logs a
// message.
TEST_F(PipeTest, MissingNextVolumeFailsTheRead) {
  pipe_.PackedLeft = 10;
  pipe_.ContinuesInNextVolume = true;
  uint8_t buffer[32];
  EXPECT_EQ(pipe_.ReadPacked(buffer, 32), -1);
  EXPECT_TRUE(pipe_.NextVolumeFailed);
  EXPECT_TRUE(Logged("The required volume is absent"));
}

TEST_F(PipeTest, ClosedArchiveFailsAtOnce) {
  archive_.Close();
  pipe_.PackedLeft = 10;
  uint8_t buffer[16];
  EXPECT_EQ(pipe_.ReadPacked(buffer, 16), -1);
}

// There are 10 bytes of room: a (4) leaves 6; b (8) does not fit and is dropped whole; c (6) fills
// the rest. Bytes 10 and 11 keep 0xEE. UnpackedWritten counts all 18 bytes, including the dropped
// 8.
TEST_F(PipeTest, MemoryOutputDropsWholeBlocksThatDoNotFit) {
  uint8_t memory[12];
  memset(memory, 0xEE, sizeof(memory));
  pipe_.SetMemoryOutput(memory, 10);
  const uint8_t a[4] = {1, 2, 3, 4}, b[8] = {9, 9, 9, 9, 9, 9, 9, 9}, c[6] = {5, 6, 7, 8, 9, 10};
  pipe_.WriteUnpacked(a, 4);
  pipe_.WriteUnpacked(b, 8);  // 6 left: dropped whole
  pipe_.WriteUnpacked(c, 6);  // fits exactly
  const uint8_t expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE, 0xEE};
  EXPECT_EQ(0, memcmp(memory, expected, 12));
  EXPECT_EQ(pipe_.MemoryLeft, 0u);
  EXPECT_EQ(pipe_.UnpackedWritten, 18);
  uint32_t crc = Crc32Update(Crc32Update(Crc32Update(0xFFFFFFFFu, a, 4), b, 8), c, 6);
  EXPECT_EQ(pipe_.UnpackedCrc, crc);  // covers what was decoded, not what was kept
}

// In test mode the pipe counts bytes and updates the CRC as if it wrote them, but the output file
// stays empty. With SkipCrc set, a later write leaves the CRC at its earlier value.
TEST_F(PipeTest, TestModeCountsLikeARealWrite) {
  std::string outPath = (root_ / "out.bin").string();
  FileHandle output;
  ASSERT_TRUE(output.Create(outPath.c_str(), nullptr));
  pipe_.AttachFiles(nullptr, &output);
  pipe_.TestMode = true;
  pipe_.WriteUnpacked(data_.data(), 1000);
  EXPECT_EQ(pipe_.UnpackedWritten, 1000);
  EXPECT_EQ(~pipe_.UnpackedCrc, Crc32(data_.data(), 1000));
  EXPECT_EQ(output.FileLength(), 0);

  pipe_.SkipCrc = true;
  pipe_.WriteUnpacked(data_.data(), 10);
  EXPECT_EQ(~pipe_.UnpackedCrc, Crc32(data_.data(), 1000));
  output.Close();
}

// Whatever the size, all packed bytes are consumed. When the size is smaller, only that many bytes
// are written (100000 of 150000); when it is negative, all packed bytes are written; when it is
// larger, only the packed bytes exist (70000); with 0 packed bytes, nothing is written.
TEST_F(PipeTest, CopyStoredWritesTheSizeAndDropsTheRest) {
  struct Case {
    int64_t Packed;
    int64_t Size;  // negative: unknown
    size_t Written;
  };
  for (const Case& c : {Case{150000, 100000, 100000}, Case{150000, -1, 150000},
                        Case{70000, 200000, 70000}, Case{0, 10, 0}}) {
    archive_.Seek(0, SeekOrigin::Begin);
    std::string outPath = (root_ / "copy.bin").string();
    FileHandle output;
    ASSERT_TRUE(output.Create(outPath.c_str(), nullptr));
    DataPipe pipe;
    pipe.AttachFiles(&archive_, &output);
    pipe.PackedLeft = c.Packed;
    pipe.CopyStored(c.Size);
    EXPECT_EQ(pipe.PackedLeft, 0) << c.Packed;
    EXPECT_EQ(archive_.Tell(), c.Packed);
    EXPECT_EQ(pipe.UnpackedWritten, static_cast<int64_t>(c.Written));
    EXPECT_EQ(~pipe.UnpackedCrc, Crc32(data_.data(), c.Written));
    output.Close();
    std::ifstream in(outPath, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, std::string(data_.begin(), data_.begin() + static_cast<long>(c.Written)));
  }
}

// Progress is BlockStart plus bytes read: 300 bytes are read as 256 + 44, giving 1000 + 256 = 1256
// and then 1300, each out of ArchiveSize 5000.
TEST_F(PipeTest, ProgressCountsFromTheEntrysBlock) {
  ProgressRecorder recorder;
  archive_.BlockStart = 1000;
  pipe_.ArchiveSize = 5000;
  pipe_.PackedLeft = 300;
  uint8_t buffer[256];
  pipe_.ReadPacked(buffer, 256);
  pipe_.ReadPacked(buffer, 256);
  std::vector<std::pair<int64_t, int64_t>> expected = {{5000, 1256}, {5000, 1300}};
  EXPECT_EQ(recorder.Progress, expected);

  // After this, no further progress entry may be recorded.
  pipe_.ShowProgress = false;
  pipe_.ReadPacked(buffer, 256);
  EXPECT_EQ(recorder.Progress.size(), 2u);
}

// Every flag and CRC is set away from its default. Reset must detach the reader, clear PackedLeft,
// memory output and the mode flags, turn progress back on and reset both CRCs to 0xFFFFFFFF.
// ArchiveSize keeps its value.
TEST_F(PipeTest, ResetRestoresTheDocumentedValues) {
  uint8_t memory[4];
  pipe_.SetMemoryOutput(memory, 4);
  pipe_.PackedLeft = 5;
  pipe_.TestMode = pipe_.SkipCrc = pipe_.NextVolumeFailed = pipe_.ContinuesInNextVolume = true;
  pipe_.ShowProgress = false;
  pipe_.UnpackedCrc = pipe_.PackedCrc = 1;
  pipe_.ArchiveSize = 77;
  pipe_.Reset();
  EXPECT_EQ(pipe_.Archive, nullptr);
  EXPECT_EQ(pipe_.PackedLeft, 0);
  EXPECT_FALSE(pipe_.MemoryOutput || pipe_.TestMode || pipe_.SkipCrc || pipe_.NextVolumeFailed ||
               pipe_.ContinuesInNextVolume);
  EXPECT_TRUE(pipe_.ShowProgress);
  EXPECT_EQ(pipe_.UnpackedCrc, 0xFFFFFFFFu);
  EXPECT_EQ(pipe_.PackedCrc, 0xFFFFFFFFu);
  EXPECT_EQ(pipe_.ArchiveSize, 77);  // not a reset field
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#endif

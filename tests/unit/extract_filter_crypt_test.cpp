// Filtered entries in encrypted archives, from our writer (as zof a -p / -hp
// packs them, solid and not) through the extraction run: the filters' records
// travel inside the encrypted packed data and the files come back exactly;
// with a wrong password nothing is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crypt/key_cache.hpp"
#include "pack/archive_writer.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "tests/streams/filter_samples.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

constexpr const char* kPassword = "filter key";

struct Sample {
  std::string Name;
  std::vector<uint8_t> Data;
};

const std::vector<Sample>& Samples() {
  using namespace filter_samples;
  static const std::vector<Sample> samples = {
      {"setup.exe", MakePe(0x14C, 200000, 11)},
      {"lib64.dll", MakePe(0x8664, 120000, 12)},
      {"art\\picture.bmp", MakeBmp(200, 150, 13)},
      {"art\\sound.wav", MakeWav(2, 40000, 14)},
  };
  return samples;
}

struct Case {
  bool Solid;
  bool EncryptHeaders;
};

class ExtractFilterCrypt : public ExtractTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    KeyCache::Instance().Wipe();
  }

  // The archive, and how many filter records its entries carry.
  std::vector<uint8_t> Write(uint64_t& records) {
    MemoryArchiveOutput output;
    ArchiveOptions options;
    options.Solid = GetParam().Solid;
    options.EncryptHeaders = GetParam().EncryptHeaders;
    options.Password = kPassword;
    ArchiveWriter writer(output, options);
    LzEntryEncoder encoder(3, GetParam().Solid);
    writer.Begin();
    EntryInfo folder;
    folder.Name = "art";
    writer.AddDirectory(folder);
    for (const Sample& s : Samples()) {
      EntryInfo info;
      info.Name = s.Name;
      EXPECT_TRUE(writer.AddFile(info, s.Data, &encoder));
    }
    writer.End();
    records = encoder.Encoder().Stats().MainSymbols[lz::kFilterRecord];
    return output.Bytes;
  }

  ExitCode Extract(const std::vector<uint8_t>& bytes, const char* password) {
    std::string path = (root_ / "test.zof").string();
    WriteBytes(path, bytes);
    ExtractOptions options;
    SetRunOptions(options, path.c_str());
    CopyBounded(options.Password, password, kPasswordBufferSize);
    std::string prefix = dest_.string() + "\\";
    CopyBounded(options.DestPath, prefix.c_str(), kMaxPath);
    RunExtraction(options);
    return ErrorReporter::StoredCode;
  }
};

TEST_P(ExtractFilterCrypt, FilteredEntriesComeBackExactly) {
  uint64_t records = 0;
  std::vector<uint8_t> bytes = Write(records);
  EXPECT_GE(records, 4u);  // every sample is filtered

  EXPECT_EQ(Extract(bytes, kPassword), ExitCode::Success);
  for (const Sample& s : Samples()) {
    std::string relative = s.Name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string got = Read(relative);
    EXPECT_TRUE(got == std::string(s.Data.begin(), s.Data.end())) << s.Name;
  }

  // A wrong password: the filtered data decrypts to noise, which must fail
  // its checks and leave no file with data.
  fs::remove_all(dest_);
  fs::create_directories(dest_);
  ErrorReporter::Reset();
  KeyCache::Instance().Wipe();
  EXPECT_NE(Extract(bytes, "wrong key"), ExitCode::Success);
  for (const Sample& s : Samples()) {
    std::string relative = s.Name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    EXPECT_TRUE(Read(relative).empty()) << s.Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, ExtractFilterCrypt,
                         ::testing::Values(Case{false, false}, Case{false, true}, Case{true, false},
                                           Case{true, true}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.Solid ? "Solid" : "NotSolid") +
                                  (param.param.EncryptHeaders ? "Headers" : "Entries");
                         });

}  // namespace

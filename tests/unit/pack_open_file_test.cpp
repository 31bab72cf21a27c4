// A file that changes between the look at it and its reading, or while it is
// read, is told apart from one stored as it was.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "pack/lz_entry_encoder.hpp"
#include "pack/open_file_entry.hpp"
#include "platform/error_reporter.hpp"
#include "sfx_scripted_host.hpp"

namespace {

// Writes `lines` lines whose numbers cycle from 0 to 49, each about twenty bytes. With "wb" the
// file starts over, and with "ab" the lines go on its end.
void WriteText(const std::string& path, size_t lines, const char* mode = "wb") {
  std::FILE* file = std::fopen(path.c_str(), mode);
  for (size_t i = 0; i < lines; ++i) std::fprintf(file, "line %zu of the file\n", i % 50);
  std::fclose(file);
}

TEST(OpenFileEntry, ChangesWhileReadingAreTold) {
  ScriptedHost host;
  ErrorReporter::Reset();
  // The process id in the name keeps test runs that share the temp directory from writing the same
  // file.
  const std::string path = ::testing::TempDir() + "zof_open_file_" + std::to_string(getpid());
  struct Case {
    const char* what;
    // Each case runs between LookUpOpenNode and AddOpenFile, so the file the encoder reads differs
    // from the node info taken when it was opened.
    std::function<void()> change;  // after the look at the open file
    OpenFileResult result;
  };
  const Case cases[] = {
      {"unchanged", [] {}, OpenFileResult::Stored},
      {"emptied", [&] { ASSERT_EQ(truncate(path.c_str(), 0), 0); }, OpenFileResult::SizeDiffers},
      {"truncated", [&] { ASSERT_EQ(truncate(path.c_str(), 1000), 0); },
       OpenFileResult::SizeDiffers},
      {"grown", [&] { WriteText(path, 100, "ab"); }, OpenFileResult::SizeDiffers},
      {"touched",
       [&] {
         // Both times are set to one fixed second while the size stays the same, so this case
         // expects Changed rather than SizeDiffers.
         struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
         ASSERT_EQ(utimes(path.c_str(), times), 0);
       },
       OpenFileResult::Changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites 20000 lines from scratch, so no case sees an earlier case's change. The
    // 1000-byte truncation is well below the rewritten size.
    WriteText(path, 20000);
    FileHandle file;
    file.ReportErrors = false;
    ASSERT_TRUE(file.Open(path.c_str(), nullptr));
    NodeInfo opened;
    ASSERT_TRUE(LookUpOpenNode(file, &opened));
    c.change();
    MemoryArchiveOutput output;
    ArchiveWriter writer(output);
    LzEntryEncoder encoder(1, false);
    writer.Begin();
    EntryInfo info;
    info.Name = "file";
    // AddOpenFile gets the handle and the info looked up before the change, and it reports which
    // difference it found.
    EXPECT_EQ(AddOpenFile(writer, info, file, opened, &encoder), c.result);
  }
  std::remove(path.c_str());
}

}  // namespace

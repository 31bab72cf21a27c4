// File access, the open-file table, time stamps and the file-system operations,
// on a scratch folder of the real file system (native and, cross-built, under
// Wine).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/exit_code.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/file_node.hpp"
#include "platform/host.hpp"
#include "platform/interrupt.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace fs = std::filesystem;

namespace {

// Records lines and answers message boxes from a script; ends the process
// with exit() so that death tests see the code.
class ScriptedHost : public Host {
 public:
  // Each line is stored with the prefix "E:" or "I:", so a test can compare a whole line, kind
  // included.
  void AppendLine(const char* text, bool isError) override {
    lines.push_back(std::string(isError ? "E:" : "I:") + text);
  }
  void PumpOneMessage() override {}
  // Answers are taken from the front of answers, in order, and each box's text is kept in boxes.
  // Once no answers are left, every box is cancelled.
  MessageBoxAnswer ShowMessageBox(const char* text, const char*, MessageBoxKind) override {
    boxes.push_back(text);
    if (answers.empty()) return MessageBoxAnswer::Cancel;
    const MessageBoxAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void FinalWait() override {}
  // Flushes every C stream and then exits with the given code, so EXPECT_EXIT sees exactly the
  // code that was reported. The function never returns.
  [[noreturn]] void EndProcess(int code) override {
    fflush(nullptr);
    std::exit(code);
  }
  void SetEnvironment(const char*, const char*) override {}
  uint32_t TickCount() override { return 0; }

  std::vector<std::string> lines;
  std::vector<std::string> boxes;
  std::vector<MessageBoxAnswer> answers;
};

// A fresh scratch folder per test, in the internal form ('\' joins names).
class FilesTest : public ::testing::Test {
 protected:
  // The folder name joins part of the clock's tick count with a counter that counts up within the
  // process, so two tests in one run never share a folder.
  void SetUp() override {
    static int counter = 0;
    const std::string leaf =
        "zof_platform_" +
        std::to_string(static_cast<long>(
            fs::file_time_type::clock::now().time_since_epoch().count() % 1000000000)) +
        "_" + std::to_string(counter++);
    dirPath_ = fs::temp_directory_path() / leaf;
    fs::create_directories(dirPath_);
    base_ = dirPath_.string();
    // The scripted host is installed for the test, and the previous host is kept so that TearDown
    // can put it back.
    previousHost_ = SetHost(&host_);
    ErrorReporter::Reset();
  }
  void TearDown() override {
    SetHost(previousHost_);
    std::error_code ignored;
    // Owner permissions are first added back, so a folder that a test made read-only can still be
    // emptied and removed. Errors are ignored, so cleanup never fails a test.
    fs::permissions(dirPath_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dirPath_, ignored);
  }
  std::string Path(const char* name) const { return base_ + "\\" + name; }
  // The same name as the system sees it.
  fs::path SystemPath(const char* name) const {
    // The '\\' of the internal form becomes '/', and make_preferred then turns it into the
    // system's own separator.
    std::string relative(name);
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    return dirPath_ / fs::path(relative).make_preferred();
  }
  // A wide name in the internal form, and where the system keeps it.
  std::u16string WidePath(const std::u16string& leaf) const {
    // base_ is converted through fs::path to UTF-16, and the leaf is joined with '\\', the
    // internal separator.
    return fs::path(base_).u16string() + u"\\" + leaf;
  }
  bool SystemExists(const std::u16string& leaf) const {
    return fs::exists(dirPath_ / fs::path(leaf));
  }
  // The file is created and then shut with Close, which keeps it. A handle destroyed without Close
  // would delete a file it created.
  void MakeFile(const char* name, const std::string& content) {
    FileHandle file;
    ASSERT_TRUE(file.Create(Path(name).c_str(), nullptr));
    file.Write(content.data(), static_cast<int>(content.size()));
    ASSERT_TRUE(file.Close());
  }

  fs::path dirPath_;
  std::string base_;
  ScriptedHost host_;
  Host* previousHost_ = nullptr;
};

TEST_F(FilesTest, WriteReadSeekAndLength) {
  const std::string name = Path("data.bin");
  std::string content(100, 0);
  // Each byte equals its index, so any value read back shows the position it came from.
  for (int i = 0; i < 100; i++) content[i] = static_cast<char>(i);
  MakeFile("data.bin", content);

  FileHandle file;
  ASSERT_TRUE(file.Open(name.c_str(), nullptr));
  EXPECT_FALSE(file.CreatedHere);
  EXPECT_STREQ(file.FileName, name.c_str());
  ASSERT_TRUE(file.Seek(30, SeekOrigin::Begin));
  EXPECT_EQ(file.FileLength(), 100);
  EXPECT_EQ(file.Tell(), 30);  // FileLength keeps the position
  // 10 bytes back from the end of a 100-byte file is position 90.
  ASSERT_TRUE(file.Seek(-10, SeekOrigin::End));
  EXPECT_EQ(file.Tell(), 90);
  // ReadByte returns byte 90 and moves the position to 91, so stepping back 5 gives 86.
  EXPECT_EQ(file.ReadByte(), 90);
  ASSERT_TRUE(file.Seek(-5, SeekOrigin::Current));
  EXPECT_EQ(file.Tell(), 86);
  char buffer[64];
  // From 86 only 14 bytes remain (86 to 99), so a 64-byte read returns 14, and the last of them is
  // 99.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 14);
  EXPECT_EQ(buffer[13], 99);
  // At the end a read returns 0 and ReadByte gives 0, and neither is treated as an error.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
  EXPECT_EQ(file.ReadByte(), 0);  // nothing read: 0
  EXPECT_TRUE(file.Close());
}

TEST_F(FilesTest, CloseCountsEveryCallAndClosedHandleIsHarmless) {
  FileHandle file;
  // On a handle that was never opened, seeking succeeds and Close returns true. Close still counts
  // the call.
  EXPECT_TRUE(file.TrySeek(12, SeekOrigin::Begin));
  EXPECT_TRUE(file.Close());
  // CloseTally counts every call, open or not: 1 here, then 3 after one open and two more closes.
  EXPECT_EQ(file.CloseTally, 1u);
  MakeFile("x", "abc");
  ASSERT_TRUE(file.Open(Path("x").c_str(), nullptr));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.CloseTally, 3u);
  // Reopened after a close, as the archive reader does with volumes.
  ASSERT_TRUE(file.Open(Path("x").c_str(), nullptr));
  EXPECT_EQ(file.FileLength(), 3);
}

TEST_F(FilesTest, DestructorDeletesOnlyFilesCreatedHere) {
  const std::string created = Path("partial.out");
  {
    // A file made with Create and left without Close is deleted when its handle is destroyed.
    FileHandle file;
    ASSERT_TRUE(file.Create(created.c_str(), nullptr));
    file.Write("abc", 3);
    EXPECT_TRUE(FileExists(created.c_str(), nullptr));
  }
  EXPECT_FALSE(FileExists(created.c_str(), nullptr));

  MakeFile("kept.out", "abc");  // created, then closed with Close: stays
  EXPECT_TRUE(FileExists(Path("kept.out").c_str(), nullptr));
  {
    FileHandle file;
    // Opened with the third argument true rather than created, so the destructor must leave the
    // file in place.
    ASSERT_TRUE(file.Open(Path("kept.out").c_str(), nullptr, true));
  }
  EXPECT_TRUE(FileExists(Path("kept.out").c_str(), nullptr));
}

TEST_F(FilesTest, CreateTruncatesAndPreallocateSetsLength) {
  MakeFile("f", "0123456789");
  FileHandle file;
  // Create on an existing 10-byte file empties it and marks it as created here.
  ASSERT_TRUE(file.Create(Path("f").c_str(), nullptr));
  EXPECT_TRUE(file.CreatedHere);
  EXPECT_EQ(file.FileLength(), 0);
  // Preallocate grows the file to 5000 bytes while the position stays at 0.
  file.Preallocate(5000);
  EXPECT_EQ(file.FileLength(), 5000);
  EXPECT_EQ(file.Tell(), 0);
  file.Write("xy", 2);
  // Truncate cuts the file at the current position, 2 after the write.
  EXPECT_TRUE(file.Truncate());
  EXPECT_EQ(file.FileLength(), 2);
  file.Write("", 0);  // nothing happens
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(fs::file_size(SystemPath("f")), 2u);
}

TEST_F(FilesTest, OpenFailuresAndReports) {
  FileHandle file;
  const std::string missing = Path("missing.txt");
  // Open fails without a report, both for a missing name and for a directory; no line reaches the
  // host.
  EXPECT_FALSE(file.Open(missing.c_str(), nullptr));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Open(base_.c_str(), nullptr));  // a directory is not a file
  EXPECT_TRUE(host_.lines.empty());
  // OpenOrReport adds exactly one error line but leaves the stored exit code at Success.
  // CreateOrReport below stores CreateError as well.
  EXPECT_FALSE(file.OpenOrReport(missing.c_str(), nullptr));
  ASSERT_EQ(host_.lines.size(), 1u);
  EXPECT_EQ(host_.lines[0], "E:Cannot open " + missing);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);

  // Three missing folder levels make creation fail.
  const std::string uncreatable = Path("no\\such\\dir\\f.txt");
  EXPECT_FALSE(file.CreateOrReport(uncreatable.c_str(), nullptr));
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CreateError);
  ASSERT_EQ(host_.lines.size(), 2u);
  EXPECT_EQ(host_.lines[1], "E:Cannot create " + uncreatable);
  EXPECT_STREQ(file.FileName, uncreatable.c_str());  // the names are kept
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FilesTest, WideOnlyNameGivesNarrowFileName) {
  const std::u16string leaf = u"wide_\u00e4\u4e2d.txt";  // a-umlaut and a CJK character
  const std::u16string wide = WidePath(leaf);
  FileHandle file;
  // Given only a wide name, the handle must still derive a narrow FileName. The test checks only
  // that it begins with the scratch folder.
  ASSERT_TRUE(file.Create(nullptr, wide.c_str()));
  EXPECT_EQ(std::u16string(file.WideFileName), wide);
  EXPECT_EQ(strncmp(file.FileName, base_.c_str(), base_.size()), 0);
  EXPECT_TRUE(SystemExists(leaf));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(FileExists(nullptr, wide.c_str()));
  EXPECT_TRUE(DeleteByName(nullptr, wide.c_str()));
  EXPECT_FALSE(SystemExists(leaf));
}

TEST_F(FilesTest, AttributesByName) {
  MakeFile("ro.txt", "x");
  const std::string name = Path("ro.txt");
  // A fresh file has neither of the bits 0x01 and 0x10 set.
  const uint32_t before = GetAttributes(name.c_str(), nullptr);
  EXPECT_EQ(before & 0x11u, 0u);
  EXPECT_TRUE(SetAttributesByName(name.c_str(), nullptr, 0x01));
  EXPECT_EQ(GetAttributes(name.c_str(), nullptr) & 0x01u, 0x01u);
  // ClearAttributes removes the read-only bit that was just set.
  EXPECT_TRUE(ClearAttributes(name.c_str(), nullptr));
  EXPECT_EQ(GetAttributes(name.c_str(), nullptr) & 0x01u, 0u);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(base_.c_str(), nullptr)));
  // A missing name gives 0xFFFFFFFF, and IsDirectoryAttr must not read that as a directory even
  // though every bit is set.
  EXPECT_EQ(GetAttributes(Path("none").c_str(), nullptr), 0xFFFFFFFFu);
  EXPECT_FALSE(IsDirectoryAttr(0xFFFFFFFFu));
  EXPECT_FALSE(FileExists(Path("none").c_str(), nullptr));
  EXPECT_FALSE(DeleteByName(Path("none").c_str(), nullptr));
}

TEST_F(FilesTest, ReportErrorsOffGivesResultsInsteadOfStops) {
  FileHandle file;
  // With ReportErrors off, failures on a handle with no file come back as -1 results, and a write
  // is silently dropped instead of ending the process.
  file.ReportErrors = false;
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), -1);  // no file open
  EXPECT_EQ(file.Tell(), -1);
  file.Write("abc", 3);  // dropped
}

// The fatal paths end the process with their exit codes.
using FilesDeathTest = FilesTest;

TEST_F(FilesDeathTest, FailuresStopWithTheirCodes) {
  // The threadsafe style runs each death statement in a freshly started copy of the test binary.
  // The file made here is already on disk for it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakeFile("five.bin", "01234");
  const std::string name = Path("five.bin");
  // Each block must end the process with FatalError. In the third, a second FileHandle closes the
  // same system handle first, so file's own Close then fails.
  EXPECT_EXIT(
      {
        FileHandle file;
        file.Open(name.c_str(), nullptr);
        file.Seek(5, SeekOrigin::Begin);
        file.Seek(-10, SeekOrigin::Current);  // asks for -5 from the beginning
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitCode::FatalError)), "");
  EXPECT_EXIT(
      {
        FileHandle file;
        char buffer[4];
        file.Read(buffer, 4);  // no file: a read error
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitCode::FatalError)), "");
  EXPECT_EXIT(
      {
        FileHandle file;
        file.Open(name.c_str(), nullptr);
        FileHandle alias;  // closes the same handle behind file's back
        alias.Handle = file.Handle;
        alias.Close();
        file.Close();
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitCode::FatalError)), "");
}

TEST_F(FilesDeathTest, FatalStopDeletesFilesBeingWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The static handles are never destroyed, so only the fatal stop's cleanup can delete
  // partial.bin. kept.bin was only opened, not created, and must survive.
  const std::string partial = Path("partial.bin");
  MakeFile("kept.bin", "k");
  const std::string kept = Path("kept.bin");
  EXPECT_EXIT(
      {
        static FileHandle output;  // never destroyed: only the stop can clean up
        static FileHandle input;
        output.Create(partial.c_str(), nullptr);
        output.Write("abc", 3);
        input.Open(kept.c_str(), nullptr);
        FileHandle broken;
        char buffer[4];
        broken.Read(buffer, 4);
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitCode::FatalError)), "");
  EXPECT_FALSE(FileExists(partial.c_str(), nullptr));
  EXPECT_TRUE(FileExists(kept.c_str(), nullptr));
}

#ifndef _WIN32
// An interrupt during a hold waits for its end, then deletes the files being
// written and ends the process with the user-break code.
TEST_F(FilesDeathTest, InterruptDuringAHoldTakesEffectAtItsEnd) {
  // Forked, not started again: the child writes in this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string partial = Path("held.bin");
  const std::string marker = Path("after-the-signal.txt");
  // The SIGINT raised inside the hold must wait until the hold's scope ends, so the marker is
  // still written. The process must then end with UserBreak, and _exit(0) must never run.
  EXPECT_EXIT(
      {
        DeleteUnfinishedFilesOnInterrupt();
        static FileHandle output;
        {
          InterruptHold hold;
          output.Create(partial.c_str(), nullptr);
          raise(SIGINT);
          FileHandle note;  // still running: the interrupt waits
          note.Create(marker.c_str(), nullptr);
          note.CreatedHere = false;
          note.Close();
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitCode::UserBreak)), "");
  // The output created during the hold is deleted on the interrupt. The marker stays, since its
  // CreatedHere was cleared before Close.
  EXPECT_FALSE(FileExists(partial.c_str(), nullptr));
  EXPECT_TRUE(FileExists(marker.c_str(), nullptr));
}

TEST_F(FilesDeathTest, WriteFailureAsksRetryThenStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Writes to /dev/full fail. The host answers Retry and then Cancel, and after the cancel the
  // process must end with WriteError. The exit with 100 plus the box count runs only if Write
  // returned, and that code would fail the expectation.
  EXPECT_EXIT(
      {
        host_.answers.push_back(MessageBoxAnswer::Retry);
        host_.answers.push_back(MessageBoxAnswer::Cancel);
        FileHandle full;
        full.Open("/dev/full", nullptr, true);
        full.Write("abc", 3);
        // Reached only when Write returned: report what the host saw.
        std::exit(100 + static_cast<int>(host_.boxes.size()));
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitCode::WriteError)), "");
  // Outside the death test, /dev/full counts as a device. With reporting off, its failed write
  // asks the host nothing.
  FileHandle full;
  ASSERT_TRUE(full.Open("/dev/full", nullptr, true));
  EXPECT_TRUE(full.IsDevice());
  full.ReportErrors = false;
  full.Write("abc", 3);  // dropped without a question
  EXPECT_TRUE(host_.boxes.empty());
}
#endif

TEST_F(FilesTest, CloseAllDeletesCreatedFilesAndClosesOthers) {
  MakeFile("in.txt", "in");
  FileHandle input, output, never;
  ASSERT_TRUE(input.Open(Path("in.txt").c_str(), nullptr));
  ASSERT_TRUE(output.Create(Path("out.txt").c_str(), nullptr));
  // CloseAll closes every open handle in the table. It deletes the files created here and keeps
  // the ones that were only opened.
  FileHandle::CloseAll();
  EXPECT_FALSE(input.IsOpen());
  EXPECT_FALSE(output.IsOpen());
  // A handle closed by CloseAll has reporting turned off. A handle never opened is left alone,
  // with reporting on and a tally of 0.
  EXPECT_FALSE(input.ReportErrors);
  EXPECT_TRUE(never.ReportErrors);
  EXPECT_EQ(never.CloseTally, 0u);
  EXPECT_TRUE(FileExists(Path("in.txt").c_str(), nullptr));
  EXPECT_FALSE(FileExists(Path("out.txt").c_str(), nullptr));
}

TEST_F(FilesTest, CloseAllKeepsTheSlotOfAFailedCloseAndGoesOn) {
  MakeFile("a", "a");
  MakeFile("b", "b");
  FileHandle first, second;
  ASSERT_TRUE(first.Open(Path("a").c_str(), nullptr));
  ASSERT_TRUE(second.Open(Path("b").c_str(), nullptr));
  FileHandle alias;
  alias.Handle = first.Handle;
  // The alias closes first's system handle, so first's close inside CloseAll fails. CloseAll still
  // goes on and closes second.
  alias.Close();  // first's close will now fail
  FileHandle::CloseAll();
  EXPECT_EQ(first.CloseTally, 1u);
  EXPECT_EQ(second.CloseTally, 1u);
  EXPECT_FALSE(second.IsOpen());
  // first is still in the table: the next CloseAll visits it again; second is not.
  FileHandle::CloseAll();
  EXPECT_EQ(first.CloseTally, 2u);
  EXPECT_EQ(second.CloseTally, 1u);
  // The second CloseAll retried first, which raised its tally to 2. A third call must leave that
  // tally at 2, so first is no longer visited.
  FileHandle::CloseAll();
  EXPECT_EQ(first.CloseTally, 2u);
}

TEST_F(FilesTest, FileBeyondTheTableIsNotClosedByCloseAll) {
  MakeFile("shared.txt", "s");
  const std::string name = Path("shared.txt");
  // 257 handles on one file. CloseAll must close the first 256, while the 257th stays open and can
  // still be read.
  std::vector<FileHandle> files(257);
  for (FileHandle& file : files) ASSERT_TRUE(file.Open(name.c_str(), nullptr));
  FileHandle::CloseAll();
  for (int i = 0; i < 256; i++) EXPECT_FALSE(files[i].IsOpen()) << i;
  EXPECT_TRUE(files[256].IsOpen());
  EXPECT_EQ(files[256].ReadByte(), 's');
}

// Noon UTC keeps the date in every time zone.
constexpr uint64_t kMarch1st2000Noon = 125963856000000000ull;
// Times count 100 ns ticks. The 2001 constant minus the 2000 one is 315360000000000, which is 365
// days of 864000000000 ticks, because 1 March 2000 to 1 March 2001 crosses no 29 February. 2000
// minus 1900 is 36525 days: 100 years with 25 leap days.
constexpr uint64_t kMarch1st1900Noon = 94406256000000000ull;
constexpr uint64_t kMarch1st2001Noon = 126279216000000000ull;

TEST(TimeStamp, FromFileTimeFillsCalendarAndRoundTrips) {
  const struct {
    uint64_t time;
    uint32_t year, yearDay, weekDay;
  } cases[] = {
      {kMarch1st2000Noon, 2000, 60, 3},  // leap year
      {kMarch1st1900Noon, 1900, 59, 4},  // not a leap year
      {kMarch1st2001Noon, 2001, 59, 4},
  };
  // YearDay counts the days before the date: 31 + 29 = 60 in 2000, and 31 + 28 = 59 in 1900 and
  // 2001. WeekDay counts from Sunday as 0: 1 March 2000 was a Wednesday (3), and the other two
  // dates were Thursdays (4).
  for (const auto& c : cases) {
    TimeStamp t;
    // The 1234567 ticks added lie below one second, so they must come back in Fraction alone, and
    // ToFileTime must give back the exact input.
    t.FromFileTime(c.time + 1234567);
    EXPECT_EQ(t.Year, c.year);
    EXPECT_EQ(t.Month, 3u);
    EXPECT_EQ(t.Day, 1u);
    EXPECT_EQ(t.YearDay, c.yearDay);
    EXPECT_EQ(t.WeekDay, c.weekDay);
    EXPECT_EQ(t.Fraction, 1234567u);
    EXPECT_EQ(t.ToFileTime(), c.time + 1234567) << c.year;
  }
}

TEST(TimeStamp, DosTimeAndComparisons) {
  TimeStamp zero;
  zero.WeekDay = 5;
  // FromDosTime(0) gives 1980 with month and day 0 and every time field at zero. WeekDay keeps its
  // earlier value, and ToFileTime gives 0 because month 0, day 0 is not a date.
  zero.FromDosTime(0);
  EXPECT_EQ(zero.Year, 1980u);
  EXPECT_EQ(zero.Month, 0u);
  EXPECT_EQ(zero.Day, 0u);
  EXPECT_EQ(zero.Hour + zero.Minute + zero.Second + zero.Fraction, 0u);
  EXPECT_EQ(zero.WeekDay, 5u);       // kept
  EXPECT_EQ(zero.ToFileTime(), 0u);  // no such calendar day

  TimeStamp t;
  // 2021-06-15 13:45:58 = year 41, month 6, day 15, hour 13, minute 45, 29 * 2 seconds
  t.FromDosTime((41u << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 29u);
  EXPECT_EQ(t.Year, 2021u);
  EXPECT_EQ(t.Month, 6u);
  EXPECT_EQ(t.Day, 15u);
  EXPECT_EQ(t.Hour, 13u);
  EXPECT_EQ(t.Minute, 45u);
  EXPECT_EQ(t.Second, 58u);

  TimeStamp same = t;
  same.WeekDay = 6;
  same.YearDay = 100;
  // IsEqual ignores WeekDay and YearDay but not Fraction. One unit of Fraction is enough to make
  // same newer than t.
  EXPECT_TRUE(t.IsEqual(same));
  same.Fraction = 1;
  EXPECT_FALSE(t.IsEqual(same));
  EXPECT_TRUE(same.IsNewer(t));
  EXPECT_FALSE(t.IsNewer(same));
  EXPECT_TRUE(same.IsNewerOrEqual(t));

  TimeStamp unset;
  unset.FromDosTime(0);
  // Clear after FromDosTime(0) leaves an unset time whose ToInt64 is 0. Any set time is newer than
  // it, and it is newer than none.
  unset.Clear();
  EXPECT_EQ(unset.ToInt64(), 0u);
  EXPECT_TRUE(t.IsNewer(unset));
  EXPECT_FALSE(unset.IsNewer(t));

  // 2000 is divisible by 400 and so is a leap year. 1900 is divisible by 100 but not by 400, so it
  // is not.
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
}

TEST_F(FilesTest, SetTimesOnHandleAndByName) {
  TimeStamp modification;
  modification.FromFileTime(kMarch1st2000Noon + 5000000);
  TimeStamp access;
  access.FromFileTime(kMarch1st2001Noon);
  {
    FileHandle file;
    ASSERT_TRUE(file.Create(Path("t.txt").c_str(), nullptr));
    file.Write("t", 1);
    TimeStamp unset;
    // The creation time is passed as a cleared stamp. The modification time has 5000000 extra
    // ticks (half a second), which must be read back exactly in the raw time.
    file.SetTimes(&modification, &unset, &access);
    ASSERT_TRUE(file.Close());
  }
  FoundEntry found;
  ASSERT_TRUE(LookUpEntry(Path("t.txt").c_str(), nullptr, &found));
  EXPECT_EQ(found.RawModificationTime, kMarch1st2000Noon + 5000000);
  EXPECT_TRUE(found.ModificationTime.IsEqual(modification));
  EXPECT_EQ(found.RawAccessTime, kMarch1st2001Noon);

  // A read-only file or directory gets its times and stays read-only.
  const std::string file = Path("t.txt");
  ASSERT_TRUE(SetAttributesByName(file.c_str(), nullptr, 0x01));
  // SetTimesByName with access as its first argument must change the modification time and keep
  // the read-only bit.
  SetTimesByName(file.c_str(), &access, nullptr, nullptr);
  EXPECT_EQ(GetAttributes(file.c_str(), nullptr) & 0x01u, 0x01u);
  ASSERT_TRUE(LookUpEntry(file.c_str(), nullptr, &found));
  EXPECT_EQ(found.RawModificationTime, kMarch1st2001Noon);
  ClearAttributes(file.c_str(), nullptr);

  fs::create_directory(SystemPath("ro"));
  const std::string dir = Path("ro");
  // The folder gets 0x11. Its times are then set, and its modification time is checked as for the
  // file.
  ASSERT_TRUE(SetAttributesByName(dir.c_str(), nullptr, 0x11));
  // Wine does not keep the read-only bit of a directory; Windows and POSIX do.
  const bool keptReadOnly = (GetAttributes(dir.c_str(), nullptr) & 0x01u) != 0;
  SetTimesByName(dir.c_str(), &access, nullptr, nullptr);
  if (keptReadOnly) {
    EXPECT_EQ(GetAttributes(dir.c_str(), nullptr) & 0x11u, 0x11u);
  }
  ASSERT_TRUE(LookUpEntry(dir.c_str(), nullptr, &found));
  EXPECT_TRUE(found.IsDir);
  EXPECT_EQ(found.RawModificationTime, kMarch1st2001Noon);
  ClearAttributes(dir.c_str(), nullptr);
}

TEST_F(FilesTest, FileFinderListsEntriesWithoutDots) {
  MakeFile("a.txt", "aaaa");
  MakeFile("b.dat", "b");
  fs::create_directory(SystemPath("sub"));
  const std::u16string wideName = WidePath(u"\u00e4.txt");
  {
    FileHandle file;
    ASSERT_TRUE(file.Create(nullptr, wideName.c_str()));
    ASSERT_TRUE(file.Close());
  }
  FileFinder finder;
  finder.SetMask(Path("*").c_str());
  FoundEntry entry;
  int files = 0, dirs = 0, wide = 0;
  // The scratch folder holds four entries: three files (a.txt, b.dat and the wide ä.txt) and the
  // folder sub. Every name comes back in full, starting with the scratch folder, and "." and ".."
  // never appear.
  while (finder.Next(&entry)) {
    const char* name = NamePart(entry.Name);
    EXPECT_NE(StringCompare(name, "."), 0);
    EXPECT_NE(StringCompare(name, ".."), 0);
    EXPECT_EQ(strncmp(entry.Name, base_.c_str(), base_.size()), 0) << entry.Name;
    if (entry.IsDir) {
      dirs++;
      EXPECT_STREQ(name, "sub");
    } else {
      files++;
    }
    // Only the non-ASCII name is expected to carry a wide name; the count is checked below when
    // the scratch path is plain ASCII.
    if (entry.WideName[0] != 0) {
      wide++;
      EXPECT_EQ(std::u16string(entry.WideName), wideName);
    }
    if (StringCompare(name, "a.txt") == 0) {
      EXPECT_EQ(entry.Size, 4);
      EXPECT_EQ(entry.Attributes & 0x10u, 0u);
    }
  }
  EXPECT_EQ(files, 3);
  EXPECT_EQ(dirs, 1);
  // The ASCII names have no wide name when the scratch path is plain ASCII.
  if (IsPlainAscii(base_.c_str())) {
    EXPECT_EQ(wide, 1);
  }
  EXPECT_FALSE(finder.Next(&entry));

  FileFinder texts;
  texts.SetMask(Path("*.txt").c_str());
  // "*.txt" must match a.txt and the wide ä.txt, and must not match b.dat.
  int count = 0;
  while (texts.Next(&entry)) count++;
  EXPECT_EQ(count, 2);

  FileFinder none;
  none.SetMask(Path("*.none").c_str());
  EXPECT_FALSE(none.Next(&entry));
  // A finder whose mask was never set finds nothing.
  FileFinder empty;
  EXPECT_FALSE(empty.Next(&entry));
}

#ifndef _WIN32
// The search describes each name itself as LookUpNode does (a link not
// followed), while its other fields describe a link's target.
TEST_F(FilesTest, FileFinderDescribesTheNamesItFinds) {
  MakeFile("file.txt", "four");
  fs::create_directory(SystemPath("dir"));
  // A link to file.txt and a link to a missing name, next to a file and a folder: four entries in
  // all.
  ASSERT_EQ(symlink("file.txt", SystemPath("link").c_str()), 0);
  ASSERT_EQ(symlink("missing", SystemPath("dangling").c_str()), 0);
  FileFinder finder;
  finder.SetMask(Path("*").c_str());
  FoundEntry entry;
  int seen = 0;
  while (finder.Next(&entry)) {
    SCOPED_TRACE(entry.Name);
    ++seen;
    NodeInfo node;
    // For each name found, LookUpNode must report the same kind, mode, size, time, inode and
    // device as the finder did.
    ASSERT_TRUE(LookUpNode(entry.Name, nullptr, &node));
    EXPECT_EQ(entry.Node.Kind, node.Kind);
    EXPECT_EQ(entry.Node.Mode, node.Mode);
    EXPECT_EQ(entry.Node.Size, node.Size);
    EXPECT_EQ(entry.Node.ModificationTime, node.ModificationTime);
    EXPECT_EQ(entry.Node.Inode, node.Inode);
    EXPECT_EQ(entry.Node.Device, node.Device);
    const std::string name = NamePart(entry.Name);
    if (name == "link") {
      EXPECT_EQ(entry.Node.Kind, NodeKind::Link);
      EXPECT_EQ(entry.Size, 4);  // the target's
    }
    if (name == "dangling") {
      EXPECT_EQ(entry.Node.Kind, NodeKind::Link);
    }
    if (name == "dir") {
      EXPECT_TRUE(entry.IsDir);
    }
  }
  EXPECT_EQ(seen, 4);
  ASSERT_TRUE(LookUpEntry(Path("link").c_str(), nullptr, &entry));
  EXPECT_EQ(entry.Node.Kind, NodeKind::Link);
  EXPECT_EQ(entry.Size, 4);
  ASSERT_TRUE(LookUpEntry(Path("dangling").c_str(), nullptr, &entry));
  EXPECT_EQ(entry.Node.Kind, NodeKind::Link);
}
#endif

// Opening with a look at what was opened tells what a look at the open
// file tells, and opens neither a folder nor a missing name.
TEST_F(FilesTest, OpenAndLookUpDescribesTheOpenedFile) {
  MakeFile("seen.txt", "seven b");
  FileHandle file;
  NodeInfo info;
  // OpenAndLookUp opens the file and describes it. LookUpOpenNode on the open handle must agree
  // field by field, and "seven b" is 7 bytes.
  ASSERT_TRUE(OpenAndLookUp(file, Path("seen.txt").c_str(), nullptr, &info));
  EXPECT_TRUE(file.IsOpen());
  NodeInfo again;
  ASSERT_TRUE(LookUpOpenNode(file, &again));
  EXPECT_EQ(info.Kind, NodeKind::File);
  EXPECT_EQ(info.Size, 7);
  EXPECT_EQ(info.Mode, again.Mode);
  EXPECT_EQ(info.ModificationTime, again.ModificationTime);
  EXPECT_EQ(info.Inode, again.Inode);
  EXPECT_EQ(info.Device, again.Device);
  char bytes[8] = {};
  EXPECT_EQ(file.Read(bytes, 8), 7);
  EXPECT_STREQ(bytes, "seven b");
  FileHandle::CloseAll();  // an adopted handle is in the table of open files
  EXPECT_FALSE(file.IsOpen());

  fs::create_directory(SystemPath("folder"));
  FileHandle folder;
  // OpenAndLookUp fails for a folder and for a missing name, and leaves the handle closed.
  EXPECT_FALSE(OpenAndLookUp(folder, Path("folder").c_str(), nullptr, &info));
  EXPECT_FALSE(folder.IsOpen());
  FileHandle missing;
  EXPECT_FALSE(OpenAndLookUp(missing, Path("missing").c_str(), nullptr, &info));
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(FilesTest, LookUpEntryFindsExactNamesOnly) {
  MakeFile("exact.txt", "e");
  FoundEntry entry;
  // LookUpEntry takes names literally, so '*' and '?' fail. A wildcard in the wide name fails even
  // when the narrow name is exact. The scratch folder itself is found as a directory.
  EXPECT_TRUE(LookUpEntry(Path("exact.txt").c_str(), nullptr, &entry));
  EXPECT_STREQ(entry.Name, Path("exact.txt").c_str());
  EXPECT_FALSE(entry.IsDir);
  EXPECT_FALSE(LookUpEntry(Path("exact.*").c_str(), nullptr, &entry));
  EXPECT_FALSE(LookUpEntry(Path("exa?t.txt").c_str(), nullptr, &entry));
  const std::u16string wide = WidePath(u"exact*");
  EXPECT_FALSE(LookUpEntry(Path("exact.txt").c_str(), wide.c_str(), &entry));
  EXPECT_FALSE(LookUpEntry(Path("missing").c_str(), nullptr, &entry));
  EXPECT_TRUE(LookUpEntry(base_.c_str(), nullptr, &entry));
  EXPECT_TRUE(entry.IsDir);
}

TEST_F(FilesTest, CreateDirResults) {
  // CreateDir results: 0 when it creates the folder, 1 when the folder already exists, 2 when the
  // parent is missing.
  EXPECT_EQ(CreateDir(Path("new").c_str(), nullptr, 0), 0);
  EXPECT_EQ(CreateDir(Path("new").c_str(), nullptr, 0), 1);  // exists
  EXPECT_EQ(CreateDir(Path("no\\parent").c_str(), nullptr, 0), 2);
  EXPECT_TRUE(fs::is_directory(SystemPath("new")));
}

TEST_F(FilesTest, LastSystemErrorNamesTheFailure) {
  EXPECT_EQ(CreateDir(Path("no\\parent").c_str(), nullptr, 0), 2);
  // After a missing parent LastSystemError is PathNotFound; after an existing folder it is Other.
  EXPECT_EQ(LastSystemError(), SystemError::PathNotFound);
  EXPECT_EQ(CreateDir(Path("new").c_str(), nullptr, 0), 0);
  EXPECT_EQ(CreateDir(Path("new").c_str(), nullptr, 0), 1);  // exists
  EXPECT_EQ(LastSystemError(), SystemError::Other);
}

TEST_F(FilesTest, MakePathCreatesEveryLevel) {
  // Absolute: the existing prefixes (a drive, the scratch folder) count as failures.
  EXPECT_FALSE(MakePath(Path("a\\b").c_str(), nullptr, false));
  EXPECT_TRUE(fs::is_directory(SystemPath("a/b")));
  // With the last argument true, the final component is a file name and is not created.
  EXPECT_FALSE(MakePath(Path("c\\d\\file.txt").c_str(), nullptr, true));
  EXPECT_TRUE(fs::is_directory(SystemPath("c/d")));
  EXPECT_FALSE(fs::exists(SystemPath("c/d/file.txt")));

  // Relative to a fresh current folder every creation succeeds.
  const fs::path previous = fs::current_path();
  fs::current_path(dirPath_);
  EXPECT_TRUE(MakePath("e\\f\\", nullptr, false));  // the final separator: no extra try
  EXPECT_TRUE(MakePath("g\\h", u"g\\h", false));
  EXPECT_FALSE(MakePath("g\\h\\i", nullptr, false));  // g and g\h exist already
  // Both the narrow and the wide form of a non-ASCII name are given, and the folder must appear
  // under its wide name.
  EXPECT_TRUE(MakePath("\u00e4\\x", u"\u00e4\\x", false));
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_directory(SystemPath("e/f")));
  EXPECT_TRUE(fs::is_directory(SystemPath("g/h/i")));
  EXPECT_TRUE(fs::is_directory(dirPath_ / fs::path(u"\u00e4") / "x"));
}

TEST_F(FilesTest, FullPathNameIsAbsoluteAndResolved) {
  const fs::path previous = fs::current_path();
  fs::current_path(dirPath_);
  char full[kMaxPath];
  // From the scratch folder, x\..\y.txt must resolve to the folder's own full path plus \y.txt,
  // with no '/' and no "..".
  FullPathName("x\\..\\y.txt", full);
  char dot[kMaxPath];
  FullPathName(".", dot);
  fs::current_path(previous);
  EXPECT_EQ(std::string(full), std::string(dot) + "\\y.txt");
  EXPECT_EQ(FindChar(full, '/'), nullptr);
  EXPECT_EQ(strstr(full, ".."), nullptr);
  char same[kMaxPath];
  strcpy(same, "q.txt");
  // The same buffer serves as input and output. The result must be absolute, beginning with a
  // separator or a drive letter.
  FullPathName(same, same);
  EXPECT_STREQ(NamePart(same), "q.txt");
  EXPECT_TRUE(IsPathSeparator(same[0]) || IsDriveLetterPath(same));
}

}  // namespace

// Exit codes by priority, the fatal stop, the message log and the message
// loader, run against the scripted host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_handle.hpp"
#include "sfx_scripted_host.hpp"

namespace {

// Every test starts with no stored code, a running state, an unused info window and a zero
// error-line count, because the reporter changes all of these shared values. The scripted host
// records the lines, boxes and pumps the tests check.
class ErrorReporting : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorReporter::Reset();
    RunState = RunStateValue::Running;
    InfoWindowInUse = false;
    ErrorLineCount = 0;
  }
  // Puts RunState back so that a test that requests cancel does not leak that state into the next
  // test.
  void TearDown() override { RunState = RunStateValue::Running; }
  ScriptedHost host;
};

// In these sequences a later code mostly replaces the stored one. Warning never replaces an error.
// FatalError replaces Warning but not CreateError, UserBreak or OpenError. UserBreak and Warning
// each keep the other out, yet WriteError still replaces UserBreak.
TEST_F(ErrorReporting, SetCodeKeepsTheCodeByPriority) {
  struct Step {
    ExitCode Set;
    ExitCode Stored;
  };
  // Each sequence starts from Success.
  const std::vector<std::vector<Step>> sequences = {
      {{ExitCode::CreateError, ExitCode::CreateError}, {ExitCode::CrcError, ExitCode::CrcError}},
      {{ExitCode::CrcError, ExitCode::CrcError}, {ExitCode::Warning, ExitCode::CrcError}},
      {{ExitCode::Warning, ExitCode::Warning}, {ExitCode::FatalError, ExitCode::FatalError}},
      {{ExitCode::CreateError, ExitCode::CreateError},
       {ExitCode::FatalError, ExitCode::CreateError}},
      {{ExitCode::UserBreak, ExitCode::UserBreak}, {ExitCode::Warning, ExitCode::UserBreak}},
      {{ExitCode::Warning, ExitCode::Warning}, {ExitCode::UserBreak, ExitCode::Warning}},
      {{ExitCode::UserBreak, ExitCode::UserBreak}, {ExitCode::FatalError, ExitCode::UserBreak}},
      {{ExitCode::FatalError, ExitCode::FatalError},
       {ExitCode::MemoryError, ExitCode::MemoryError},
       {ExitCode::OpenError, ExitCode::OpenError},
       {ExitCode::FatalError, ExitCode::OpenError}},
      {{ExitCode::UserBreak, ExitCode::UserBreak}, {ExitCode::WriteError, ExitCode::WriteError}},
  };
  // The stored code outlives each call, so every sequence resets it first.
  for (size_t i = 0; i < sequences.size(); i++) {
    ErrorReporter::Reset();
    for (const Step& step : sequences[i]) {
      ErrorReporter::SetCode(step.Set);
      EXPECT_EQ(ErrorReporter::StoredCode, step.Stored) << "sequence " << i;
    }
  }
}

// The process exits with the code given to Stop, not with the stored CreateError.
TEST_F(ErrorReporting, StopEndsWithItsOwnCodeNotTheStoredOne) {
  EXPECT_EXIT(
      {
        ErrorReporter::SetCode(ExitCode::CreateError);
        ErrorReporter::Stop(ExitCode::FatalError);
      },
      ::testing::ExitedWithCode(2), "final waits 1");
}

TEST_F(ErrorReporting, FatalStopClosesAndDeletesFilesBeingWritten) {
  const std::string written = ::testing::TempDir() + "sfx_stop_written.tmp";
  const std::string kept = ::testing::TempDir() + "sfx_stop_kept.tmp";
  {
    FileHandle file;
    ASSERT_TRUE(file.Create(kept.c_str(), nullptr));
    file.Write("keep", 4);
    ASSERT_TRUE(file.Close());
  }
  // The child hits a write error while one file is open for writing and another for reading. The
  // parent then checks that the written file is gone and the read file remains.
  EXPECT_EXIT(
      {
        // Never destroyed: only the stop itself can clean up.
        FileHandle& out = *new FileHandle;
        FileHandle& in = *new FileHandle;
        if (!out.Create(written.c_str(), nullptr) || !in.Open(kept.c_str(), nullptr)) exit(100);
        out.Write("partial", 7);
        ErrorReporter::WriteError(written.c_str());
      },
      ::testing::ExitedWithCode(5),
      "error Write error in the file .*sfx_stop_written.tmp. Probably the disk is full");
  // These checks run in the parent after the death test's child has exited, so they see what the
  // child's stop left on disk.
  struct stat info;
  EXPECT_NE(stat(written.c_str(), &info), 0) << "a file being written must be deleted";
  EXPECT_EQ(stat(kept.c_str(), &info), 0) << "a file opened for reading stays";
  unlink(kept.c_str());
}

// Each helper ends the process with its own exit code and logs an error line with its message.
TEST_F(ErrorReporting, ErrorHelpersLogTheirMessagesAndCodes) {
  EXPECT_EXIT(ErrorReporter::MemoryError(), ::testing::ExitedWithCode(8),
              "error Not enough memory");
  EXPECT_EXIT(ErrorReporter::ReadError("a.bin"), ::testing::ExitedWithCode(2),
              "error Read error in the file a.bin");
  EXPECT_EXIT(ErrorReporter::CloseError("a.bin"), ::testing::ExitedWithCode(2),
              "error File close error");
  // 516 has no text: no line at all, only the code.
  EXPECT_EXIT(ErrorReporter::SeekError("a.bin"), ::testing::ExitedWithCode(2),
              "final waits 1, waited for 0\nexit 2");

  // OpenError and CreateError only log and return; they store no code.
  ErrorReporter::OpenError("in.zof");
  ErrorReporter::CreateError("out.txt");
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0].Text, "Cannot open in.zof");
  EXPECT_EQ(host.Lines[1].Text, "Cannot create out.txt");
  EXPECT_TRUE(host.Lines[1].IsError);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success) << "the caller records the code";
  EXPECT_EQ(ErrorLineCount, 2);
}

// AskRetryWrite shows a retry/cancel box with the write-error text, takes host.Answers in order
// and returns true only for Retry. It leaves the system last error as it was and logs no line.
TEST_F(ErrorReporting, AskRetryWriteShowsTheQuestionAndKeepsTheLastError) {
  host.Answers = {MessageBoxAnswer::Retry, MessageBoxAnswer::Cancel};
  SetSystemLastError(28);
  EXPECT_TRUE(ErrorReporter::AskRetryWrite("big.iso"));
  EXPECT_EQ(SystemLastError(), 28u);
  EXPECT_FALSE(ErrorReporter::AskRetryWrite("big.iso"));
  ASSERT_EQ(host.Boxes.size(), 2u);
  EXPECT_EQ(host.Boxes[0], "Error|Write error in the file big.iso. Probably the disk is full");
  EXPECT_EQ(host.LastBoxKind, MessageBoxKind::RetryCancel);
  EXPECT_TRUE(host.Lines.empty());
}

// LogError and CreateError log only while the state is Running: after CancelRequested or Closed
// they add nothing. The first logged error marks the info window as in use.
TEST_F(ErrorReporting, LogErrorFollowsTheRunState) {
  SetSystemLastError(5);
  LogError("first %s %d", "x", 7);
  EXPECT_EQ(SystemLastError(), 5u) << "LogError keeps the last error";
  EXPECT_TRUE(InfoWindowInUse);
  for (RunStateValue state : {RunStateValue::CancelRequested, RunStateValue::Closed}) {
    RunState = state;
    LogError("after cancel %s", "y");
    ErrorReporter::CreateError("z");
  }
  // LogErrorLine has no run-state check.
  LogErrorLine("line %d", 1);
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0].Text, "first x 7");
  EXPECT_EQ(host.Lines[1].Text, "line 1");
  EXPECT_EQ(ErrorLineCount, 2);
}

// The text-less entries of the string table keep the ids the code passes.
static_assert(MsgSeekError == 516 && MsgNothingExtracted == 835 && MsgSecurityNotSet == 996 &&
                  MsgOutputIsDevice == 1030 && MsgRepairedName == 1110 &&
                  MsgServiceHeaderCrc == 1135 && MsgServiceMethod == 1136 &&
                  MsgServiceDataCrc == 1137,
              "ids without a text");

TEST_F(ErrorReporting, EmptyAndMissingFormats) {
  // An id without a text logs nothing and counts nothing.
  for (int id : {516, 835, 996, 1030, 1110, 1135, 1136, 1137, 105, 9999}) {
    // Ids with no text, 9999 among them, load as an empty string. The three log calls then add no
    // line, raise no count and leave the info window unused.
    EXPECT_STREQ(LoadMessage(id), "") << id;
    LogError(LoadMessage(id), "name");
    LogErrorLine(LoadMessage(id), "name");
    LogInfo(LoadMessage(id), "name");
  }
  EXPECT_TRUE(host.Lines.empty());
  EXPECT_EQ(ErrorLineCount, 0);
  EXPECT_FALSE(InfoWindowInUse);
  // No format at all only counts.
  LogErrorLine(nullptr);
  EXPECT_EQ(ErrorLineCount, 1);
  EXPECT_TRUE(host.Lines.empty());
}

// The name is passed as an argument, so its "%s" prints literally. LogInfo lines are not errors
// and leave ErrorLineCount alone.
TEST_F(ErrorReporting, PlainLinesCountNothingAndTextIsNeverAFormat) {
  LogInfo(LoadMessage(MsgExtracting), "100%s.txt");
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_EQ(host.Lines[0].Text, "Extracting 100%s.txt");
  EXPECT_FALSE(host.Lines[0].IsError);
  EXPECT_EQ(ErrorLineCount, 0);
}

// "Cannot open " takes 12 of the 1023 characters, leaving 1011 of the 1500-character name; a text
// of exactly 1023 characters stays whole.
TEST_F(ErrorReporting, LinesAreCutTo1023Characters) {
  const std::string name(1500, 'n');
  LogError(LoadMessage(MsgCannotOpen), name.c_str());
  LogInfo("%s", std::string(1023, 'a').c_str());
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0].Text, "Cannot open " + name.substr(0, 1023 - 12));
  EXPECT_EQ(host.Lines[1].Text.size(), 1023u);
}

// LoadMessage hands out pointers into a ring of eight buffers. A pointer stays valid through seven
// further calls, and the eighth reuses its buffer, so a text kept longer must be copied.
TEST_F(ErrorReporting, LoadMessageTextsAndTheRingOfEight) {
  EXPECT_STREQ(LoadMessage(MsgFileHeaderCorrupt), "The file \"%s\" header is corrupt");
  EXPECT_STREQ(LoadMessage(127),
               "Errors encountered while performing the operation\nLook at the information "
               "window for more details");
  EXPECT_STREQ(LoadMessage(155), "created automatically before extraction.</lI></ul>");
  const char* first = LoadMessage(MsgClose);
  for (int i = 0; i < 7; i++) LoadMessage(MsgError);
  EXPECT_STREQ(first, "Close") << "still valid after seven further calls";
  LoadMessage(MsgError);
  EXPECT_STREQ(first, "Error") << "the eighth further call reuses the buffer";
}

TEST_F(ErrorReporting, TranslateHookSeesEveryText) {
  // The hook receives each loaded text with a size and may rewrite it in place; passing null
  // restores the plain texts.
  SetMessageTranslateHook([](char* text, int size) {
    if (size > 3 && text[0] != 0) text[0] = '*';
  });
  EXPECT_STREQ(LoadMessage(MsgClose), "*lose");
  SetMessageTranslateHook(nullptr);
  EXPECT_STREQ(LoadMessage(MsgClose), "Close");
}

// PollCancel remembers its first call: everything about it in one test.
TEST_F(ErrorReporting, PollCancelPumpsAfter100MsAndStopsOnCancel) {
  // PollCancel measures time from its first call: at 1000 and 1100 it does not pump, and from 1101
  // every call pumps the host.
  host.Now = 1000;
  PollCancel();
  host.Now = 1100;
  PollCancel();
  EXPECT_EQ(host.Pumps, 0);
  host.Now = 1101;
  PollCancel();
  PollCancel();
  EXPECT_EQ(host.Pumps, 2) << "after 100 ms every call pumps";
  // With cancel requested, PollCancel ends the process with its own code, not the stored Warning.
  EXPECT_EXIT(
      {
        ErrorReporter::SetCode(ExitCode::Warning);
        RunState = RunStateValue::CancelRequested;
        PollCancel();
      },
      ::testing::ExitedWithCode(255), "final waits 1");
}

}  // namespace

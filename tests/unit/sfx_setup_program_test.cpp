// Setup and presetup programs: the command line split, the verb, the pause,
// and the start sequence against a recording launcher.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sfx/setup_launcher.hpp"

namespace {

// Retry is the expected RetryProgram, which keeps an opening quote that Program drops.
struct SplitCase {
  const char* Line;
  const char* Program;
  const char* Parameters;
  const char* Retry;
};

TEST(SetupCommandTest, SplitsProgramAndParameters) {
  // In the quoted cases Retry still starts with the quote: "\"a b c" gives the Program a b c but
  // the Retry "\"a b c".
  const SplitCase cases[] = {
      {"setup.exe", "setup.exe", "", "setup.exe"},
      {"setup.exe /a /b", "setup.exe", "/a /b", "setup.exe"},
      // The closing quote becomes the blank that ends the name, so the blank
      // after it stays in front of the parameters.
      {"\"My Setup\\setup.exe\" /a  b", "My Setup\\setup.exe", " /a  b", "\"My Setup\\setup.exe"},
      {"\"C:\\Program Files\\x.exe\"", "C:\\Program Files\\x.exe", "",
       "\"C:\\Program Files\\x.exe"},
      // No closing quote: the whole rest is the name.
      {"\"a b c", "a b c", "", "\"a b c"},
      // A quote inside the name keeps blanks up to the next quote.
      {"dir\"a b\"c d", "dir\"a b", "c d", "dir\"a b"},
      // Only blanks end the name; a '/' right after a name character does not.
      {"C:/tools/run.exe /x", "C:/tools/run.exe", "/x", "C:/tools/run.exe"},
      {" lead", "", "lead", ""},
      {"", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    // A fresh SetupCommand for each case, so no field carries over from the case before.
    SetupCommand command;
    ASSERT_TRUE(SplitSetupCommand(c.Line, &command)) << c.Line;
    EXPECT_STREQ(command.Program, c.Program) << c.Line;
    EXPECT_STREQ(command.Parameters, c.Parameters) << c.Line;
    EXPECT_STREQ(command.RetryProgram, c.Retry) << c.Line;
  }
}

TEST(SetupCommandTest, LinesOf1014CharactersOrMoreAreRefused) {
  // "run.exe " has 8 characters, so the line is 8 + (kSetupCommandLimit - 9) = kSetupCommandLimit
  // - 1 characters long; the extra x below makes it kSetupCommandLimit, which is refused.
  std::string line = "run.exe " + std::string(kSetupCommandLimit - 9, 'x');
  SetupCommand command;
  ASSERT_EQ(line.size(), kSetupCommandLimit - 1);
  ASSERT_TRUE(SplitSetupCommand(line.c_str(), &command));
  // Only the one blank after the name is dropped, so all kSetupCommandLimit - 9 x characters
  // remain as parameters.
  EXPECT_EQ(std::string(command.Parameters).size(), kSetupCommandLimit - 9);
  line += "x";
  EXPECT_FALSE(SplitSetupCommand(line.c_str(), &command));
  // A refused line leaves an empty Program rather than a cut one.
  EXPECT_STREQ(command.Program, "");
}

TEST(SetupCommandTest, VerbAndPause) {
  // Only a ".inf" extension, in any case, gives the verb; a bare "inf" without the dot gives none.
  EXPECT_STREQ(SetupVerb("driver.inf"), "Install");
  EXPECT_STREQ(SetupVerb("C:\\x\\DRIVER.INF"), "Install");
  EXPECT_EQ(SetupVerb("setup.exe"), nullptr);
  EXPECT_EQ(SetupVerb("inf"), nullptr);

  struct PauseCase {
    const char* Program;
    bool Presetup;
    bool Temp;
    uint32_t Pause;
  };
  // By these cases: ".exe" in any case never pauses; a presetup that is not an exe pauses 200;
  // anything else pauses 1000, or 7000 in temp mode. "a.exe.txt" counts by its last extension.
  const PauseCase cases[] = {
      {"setup.exe", false, false, 0},      {"SETUP.EXE", true, true, 0},
      {"readme.txt", false, false, 1000},  {"readme.txt", false, true, 7000},
      {"prep.bat", true, false, 200},      {"prep.bat", true, true, 200},
      {"noextension", false, false, 1000}, {"a.exe.txt", false, false, 1000},
  };
  for (const PauseCase& c : cases) {
    EXPECT_EQ(SetupPause(c.Program, c.Presetup, c.Temp), c.Pause)
        << c.Program << " " << c.Presetup << c.Temp;
  }
}

// Records every call as one line; files in Existing exist.
class RecordingLauncher : public SetupLauncher {
 public:
  bool FileExists(const char* name) override { return Existing.count(name) != 0; }
  void FullPathName(const char* name, char* path) override {
    snprintf(path, kMaxPath, "C:\\dest\\%s", name);
  }
  bool Start(const char* program, const char* parameters, const char* verb, bool showErrors,
             ProcessHandle* process) override {
    // A null parameter or verb logs as "-", and showErrors as "errors" or "quiet".
    Log.push_back(std::string("start ") + program + " [" + (parameters ? parameters : "-") + "] " +
                  (verb ? verb : "-") + (showErrors ? " errors" : " quiet"));
    // Results are used from the front, and an empty list means success; a failed start hands back
    // handle 0.
    bool ok = StartResults.empty() ? true : StartResults.front();
    if (!StartResults.empty()) StartResults.erase(StartResults.begin());
    *process = ok ? Process : 0;
    return ok;
  }
  bool HideDialog() override {
    Log.push_back("hide");
    // The value tells the launcher whether the dialog has to be shown again after the wait.
    return DialogVisible;
  }
  void ShowDialog() override { Log.push_back("show"); }
  void WaitUntilIdle(ProcessHandle process, uint32_t milliseconds) override {
    Log.push_back("idle " + std::to_string(process) + " " + std::to_string(milliseconds));
  }
  void WaitForEnd(ProcessHandle process) override {
    Log.push_back("wait " + std::to_string(process));
  }
  void CloseProcess(ProcessHandle process) override {
    Log.push_back("close " + std::to_string(process));
  }
  void Pause(uint32_t milliseconds) override {
    Log.push_back("pause " + std::to_string(milliseconds));
  }

  std::set<std::string> Existing;
  std::vector<bool> StartResults;
  // The handle that appears in the idle, wait and close lines.
  ProcessHandle Process = 7;
  bool DialogVisible = true;
  std::vector<std::string> Log;
};

using Log = std::vector<std::string>;

// Without temp mode a setup exe is started and its handle closed with no wait and no pause; the
// quoted split keeps the blank in front of "/q /n", and an empty switch string leaves the script's
// parameters.
TEST(LaunchSetupProgramTest, SetupWithoutTempModeIsNotWaitedFor) {
  RecordingLauncher launcher;
  launcher.Existing = {"My App\\setup.exe"};
  LaunchSetupProgram(launcher, "\"My App\\setup.exe\" /q /n", false, false, "");
  EXPECT_EQ(launcher.Log, (Log{"start C:\\dest\\My App\\setup.exe [ /q /n] - quiet", "close 7"}));
}

// Files that are not programs pause 1000 after the close; the ".INF" extension also selects the
// Install verb.
TEST(LaunchSetupProgramTest, NonProgramsPauseAndInfFilesInstall) {
  RecordingLauncher launcher;
  launcher.Existing = {"readme.txt", "driver.INF"};
  LaunchSetupProgram(launcher, "readme.txt", false, false, nullptr);
  LaunchSetupProgram(launcher, "driver.INF", false, false, nullptr);
  EXPECT_EQ(launcher.Log,
            (Log{"start C:\\dest\\readme.txt [-] - quiet", "close 7", "pause 1000",
                 "start C:\\dest\\driver.INF [-] Install quiet", "close 7", "pause 1000"}));
}

// Non-empty switch parameters replace the script's, and they are used even when the script line
// has none.
TEST(LaunchSetupProgramTest, SwitchParametersReplaceTheScriptsEvenWhenItHasNone) {
  RecordingLauncher launcher;
  launcher.Existing = {"setup.exe"};
  LaunchSetupProgram(launcher, "setup.exe /from-script", false, false, "/from-switch x");
  LaunchSetupProgram(launcher, "setup.exe", false, false, "/from-switch");
  EXPECT_EQ(launcher.Log, (Log{"start C:\\dest\\setup.exe [/from-switch x] - quiet", "close 7",
                               "start C:\\dest\\setup.exe [/from-switch] - quiet", "close 7"}));
}

// A presetup hides the dialog, waits 2000 for idle and then for the end, closes the handle and
// shows the dialog again.
TEST(LaunchSetupProgramTest, PresetupIsWaitedForWithTheDialogHidden) {
  RecordingLauncher launcher;
  launcher.Existing = {"prep.exe", "prep.cmd"};
  LaunchSetupProgram(launcher, "prep.exe -x", true, false, "");
  EXPECT_EQ(launcher.Log, (Log{"start C:\\dest\\prep.exe [-x] - quiet", "hide", "idle 7 2000",
                               "wait 7", "close 7", "show"}));
  // A dialog that was not visible is not shown afterwards.
  launcher.Log.clear();
  launcher.DialogVisible = false;
  // prep.cmd is not an exe, so its 200 pause follows the close, and the hidden dialog answered not
  // visible, so no show.
  LaunchSetupProgram(launcher, "prep.cmd", true, false, "");
  EXPECT_EQ(launcher.Log, (Log{"start C:\\dest\\prep.cmd [-] - quiet", "hide", "idle 7 2000",
                               "wait 7", "close 7", "pause 200"}));
}

TEST(LaunchSetupProgramTest, MissingPresetupStartsNothingUnlessTheExeExists) {
  RecordingLauncher launcher;
  LaunchSetupProgram(launcher, "missing /x", true, false, "");
  LaunchSetupProgram(launcher, "missing.exe", true, false, "");
  EXPECT_TRUE(launcher.Log.empty());
  // "tool" is started by its written name when "tool.exe" exists.
  launcher.Existing = {"tool.exe"};
  // The program starts by its written name "tool", with no C:\dest prefix, and pauses 200 because
  // "tool" has no exe extension.
  LaunchSetupProgram(launcher, "tool /y", true, false, "");
  EXPECT_EQ(launcher.Log, (Log{"start tool [/y] - quiet", "hide", "idle 7 2000", "wait 7",
                               "close 7", "pause 200", "show"}));
  // A missing setup (not presetup) is still handed to the shell.
  launcher.Log.clear();
  // The written name goes to Start unchanged, and a non-exe setup pauses 1000.
  LaunchSetupProgram(launcher, "http-handler.url", false, false, "");
  EXPECT_EQ(launcher.Log, (Log{"start http-handler.url [-] - quiet", "close 7", "pause 1000"}));
}

TEST(LaunchSetupProgramTest, TempModeWaitsAndFailedStartsRetryOnce) {
  RecordingLauncher launcher;
  launcher.Existing = {"Setup Files\\go.exe"};
  launcher.StartResults = {false, true};
  // The first start with the full path fails, so the retry uses RetryProgram with its opening
  // quote and with errors shown; temp mode then waits as a presetup does.
  LaunchSetupProgram(launcher, "\"Setup Files\\go.exe\" a", false, true, "");
  EXPECT_EQ(launcher.Log, (Log{"start C:\\dest\\Setup Files\\go.exe [ a] - quiet",
                               "start \"Setup Files\\go.exe [ a] - errors", "hide", "idle 7 2000",
                               "wait 7", "close 7", "show"}));

  launcher.Log.clear();
  launcher.StartResults = {false, false};
  LaunchSetupProgram(launcher, "\"Setup Files\\go.exe\" a", false, true, "");
  // Two failed starts log only the two start lines: nothing to wait for, close or pause.
  EXPECT_EQ(launcher.Log.size(), 2u);
}

TEST(LaunchSetupProgramTest, WithoutAProcessHandleOnlyThePauseApplies) {
  RecordingLauncher launcher;
  launcher.Existing = {"notes.txt"};
  launcher.Process = 0;
  // Handle 0 skips idle, wait and close, leaving only the 7000 pause of a non-program in temp
  // mode.
  LaunchSetupProgram(launcher, "notes.txt", false, true, "");
  EXPECT_EQ(launcher.Log, (Log{"start C:\\dest\\notes.txt [-] - quiet", "pause 7000"}));
}

TEST(LaunchSetupProgramTest, OverlongLinesStartNothing) {
  RecordingLauncher launcher;
  // "setup.exe " plus kSetupCommandLimit characters is well past the limit, so the split fails and
  // nothing starts.
  std::string line = "setup.exe " + std::string(kSetupCommandLimit, 'p');
  launcher.Existing = {"setup.exe"};
  LaunchSetupProgram(launcher, line.c_str(), false, false, "");
  EXPECT_TRUE(launcher.Log.empty());
}

}  // namespace

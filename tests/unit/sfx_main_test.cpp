// The main routine: environment for started programs, shutdown and the
// process exit code.
#include "sfx/sfx_main.hpp"

#include <gtest/gtest.h>

#include "platform/error_reporter.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx_scripted_host.hpp"

namespace {

// What the start dialog does in a test.
enum class DialogEnd { Ok, Cancel, CancelAfterWarning };

class ScriptedWindows : public ModuleWindows {
 public:
  explicit ScriptedWindows(DialogEnd end) : end_(end) {}
  void LoadImages() override { Calls += "images "; }
  void LoadUiComponents() override { Calls += "ui "; }
  void RunStartDialog() override {
    Calls += "dialog ";
    // The password is typed in a prompt during the run.
    TypedPassword[0] = 's';
    if (end_ != DialogEnd::Ok) RunState = RunStateValue::Closed;
    if (end_ == DialogEnd::CancelAfterWarning) ErrorReporter::SetCode(ExitCode::Warning);
  }
  void ReleaseUiComponents() override { Calls += "release-ui "; }
  void ReleaseImages() override {
    Calls += "release-images";
    // Secrets are gone before the process ends.
    if (TypedPassword[0] != 0 || Options.Password[0] != 0) Calls += " SECRET-LEFT";
    fprintf(stderr, "calls %s\n", Calls.c_str());
  }
  std::string Calls;

 private:
  DialogEnd end_;
};

void RunMain(const char* commandLine, DialogEnd end, ProcessHandle elevated = 0) {
  static ScriptedHost host;
  static ScriptedWindows windows(end);
  ResetSfxOptions();
  Options.ElevatedProcess = elevated;
  SfxMain(commandLine, "Z:\\dist\\setup.exe", windows);
}

TEST(SfxMain, CancelEndsWithUserBreakAndPublishesTheEnvironment) {
  EXPECT_EXIT(RunMain("setup.exe -s2 \"-dC:\\Program Files\\A\" -psecret", DialogEnd::Cancel),
              ::testing::ExitedWithCode(255),
              "calls images ui dialog release-ui release-images\n"
              "env sfxcmd=setup.exe -s2 \"-dC:\\\\Program Files\\\\A\" -psecret\n"
              "env sfxname=Z:\\\\dist\\\\setup.exe\n.*exit 255");
}

TEST(SfxMain, ExitCodes) {
  EXPECT_EXIT(RunMain("setup.exe", DialogEnd::Ok), ::testing::ExitedWithCode(0), "exit 0");
  // A stored code is kept after a cancel.
  EXPECT_EXIT(RunMain("setup.exe", DialogEnd::CancelAfterWarning), ::testing::ExitedWithCode(1),
              "exit 1");
}

TEST(SfxMain, WithoutCommandLineOnlySfxnameIsSet) {
  EXPECT_EXIT(RunMain(nullptr, DialogEnd::Ok), ::testing::ExitedWithCode(0),
              "release-images\nenv sfxname=Z:\\\\dist\\\\setup.exe\nfinal");
}

TEST(SfxMain, WaitsForTheElevatedCopyBeforeEnding) {
  EXPECT_EXIT(RunMain("setup.exe", DialogEnd::Ok, 4242), ::testing::ExitedWithCode(0),
              "waited for 4242\nexit 0");
}

}  // namespace

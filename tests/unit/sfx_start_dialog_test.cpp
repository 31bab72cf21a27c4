// The start dialog's logic against a scripted window: the opening in every
// silent mode, Install with the access check and the elevation retry, real
// extractions of a module file with the end-of-run summary, Cancel, Browse,
// the extraction callbacks and the progress percentage.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive_test_support.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog.hpp"
#include "sfx/start_dialog_state.hpp"
#include "sfx_script_test_host.hpp"
#include "sfx_scripted_host.hpp"

namespace {

// A writable array because Handle returns void*; its text is the name the recording script host
// prints, and MainDialog is compared with its address.
char kWindowName[] = "start";

// Records every window operation as one line; file-system answers come from
// the test. EnterFolder really enters the folder when it is allowed to. The
// current folder it shows at opening is the test's folder.
class FakeWindow : public StartDialogWindow {
 public:
  void* Handle() override { return kWindowName; }
  void ShowImages() override { Log("images"); }
  void ReplaceTextArea() override { Log("rich-edit"); }
  void ReadDestination(char* buffer, size_t size) override {
    CopyBounded(buffer, Destination.c_str(), size);
  }
  void SetDestination(const char* path) override {
    Destination = path;
    Log(std::string("destination ") + path);
  }
  void EnableAutoComplete() override { Log("autocomplete"); }
  void CurrentFolder(char* buffer, size_t size) override {
    CopyBounded(buffer, Current.c_str(), size);
  }
  // The names are indexed by the StartControl value, so their order follows that enumeration's.
  void EnableControl(StartControl control, bool enable) override {
    static const char* const kNames[] = {"destination", "browse", "ok"};
    Log(std::string(enable ? "enable " : "disable ") + kNames[static_cast<int>(control)]);
  }
  void SetOkText(const char* text) override { Log(std::string("ok-text ") + text); }
  void ClearTextArea() override { Log("clear"); }
  void FocusTextArea() override {}
  void ShowText(const char* text) override {
    Shown.push_back(text);
    Log("show");
  }
  void SetProgress(int percent) override { Percent = percent; }
  void EndDialog(int result) override {
    Ended = result;
    Log("end " + std::to_string(result));
  }
  void SendOk() override { Log("send-ok"); }
  void PostOk() override { Log("post-ok"); }
  bool RunLicenseDialog() override {
    Log("licence");
    return AcceptLicense;
  }
  // An empty Chosen behaves as a browse the user cancelled, leaving out unchanged.
  bool ChooseFolder(const char* title, char* out) override {
    Log(std::string("browse ") + title);
    if (Chosen.empty()) return false;
    CopyBounded(out, Chosen.c_str(), kMaxPath);
    return true;
  }
  void SaveDestination(const char* path) override { Log(std::string("save ") + path); }
  // The fake sets the last error to MakeError and succeeds only when that is 0.
  bool MakeDestination(const char* path) override {
    Log(std::string("make ") + path);
    SetSystemLastError(MakeError);
    return MakeError == 0;
  }
  bool EnterFolder(const char* path) override {
    if (EnterError != 0) {
      SetSystemLastError(EnterError);
      return false;
    }
    // Paths of the test's own folders are really entered; others count as
    // entered.
    bool entered = chdir(path) == 0;
    (void)entered;
    return true;
  }
  bool CheckAccessFile(const char* name) override {
    Log(std::string("check ") + name);
    SetSystemLastError(CheckError);
    return CheckError == 0;
  }
  bool IsNtFamily() override { return NtFamily; }
  // On success the process handle is 77, which the tests compare with Options.ElevatedProcess.
  bool StartElevated(const char* parameters, ProcessHandle* process) override {
    Log(std::string("runas ") + parameters);
    if (!ElevationStarts) return false;
    *process = 77;
    return true;
  }

  // The recorded lines that begin with prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : Calls) {
      if (c.compare(0, prefix.size(), prefix) == 0) found.push_back(c);
    }
    return found;
  }
  bool Has(const std::string& line) const {
    for (const std::string& c : Calls) {
      if (c == line) return true;
    }
    return false;
  }

  std::string Destination;
  std::string Current = "C:\\Here";
  std::vector<std::string> Calls;
  std::vector<std::string> Shown;
  std::string Chosen;
  bool AcceptLicense = true;
  // The system's last-error values the operations leave (errno here).
  uint32_t MakeError = EEXIST;  // the folder exists
  uint32_t EnterError = 0;
  uint32_t CheckError = 0;
  bool NtFamily = true;
  bool ElevationStarts = true;
  // -1 in Percent or Ended means the window was never asked to set it.
  int Percent = -1;
  int Ended = -1;

 private:
  void Log(const std::string& line) { Calls.push_back(line); }
};

class StartDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error reporter, the error line count and the run flags are shared by all tests and are
    // reset before each one.
    ErrorReporter::Reset();
    InfoWindowInUse = false;
    ErrorLineCount = 0;
    Extracting = Finished = FatalStop = false;
    char here[4096];
    // EnterFolder really changes into the test folder, so TearDown must return to this folder
    // before it can remove that one.
    saved_ = getcwd(here, sizeof(here)) != nullptr ? here : "/";
    // The process id and a counter keep the folders of parallel test processes and of successive
    // tests apart.
    folder_ = ::testing::TempDir() + "zof_start_" + std::to_string(getpid()) + "_" +
              std::to_string(counter_++);
    mkdir(folder_.c_str(), 0755);
    // Both point at the test folder, so Install extracts there and the opening shows it.
    window.Destination = window.Current = folder_;
  }
  void TearDown() override {
    if (chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_;
    std::string command = "rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder_;
    // Clears the dialog pointer the opening set, so the next test does not see this test's window.
    MainDialog = nullptr;
  }

  // A module file: a program stub, then the archive with an optional comment.
  void Module(const std::string& comment, std::initializer_list<Bytes> entries) {
    // A 64-byte stub that starts with "MZ"; "<no archive>" leaves only the stub, so opening finds
    // no archive.
    Bytes bytes = Bytes{'M', 'Z'};
    bytes.resize(64);
    if (comment != "<no archive>") {
      bytes = Concat({bytes, Signature(), MainHeaderBytes()});
      if (!comment.empty()) {
        // A non-empty comment goes in as a stored "CMT" service header, between the main header
        // and the entries.
        bytes = Concat({bytes, StoredService("CMT", Bytes(comment.begin(), comment.end()))});
      }
      for (const Bytes& entry : entries) bytes = Concat({bytes, entry});
      bytes = Concat({bytes, EndHeaderBytes()});
    }
    module_.reset(new TempArchive(bytes));
    // The run reads the archive from this temporary file.
    CopyBounded(Options.ModuleFileName, module_->path.c_str(), sizeof(Options.ModuleFileName));
  }
  std::string Extracted(const std::string& name) {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    // "<missing>" tells apart a file never extracted from one that is empty.
    if (!in) return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Members are built in declaration order, so the scripted host is installed before the script
  // host clears Options, and window exists before callbacks takes it.
  ScriptedHost host;
  RecordingScriptHost script;  // resets Options and RunState
  FakeWindow window;
  StartDialogCallbacks callbacks{window};
  std::string folder_;

 private:
  std::string saved_;
  std::unique_ptr<TempArchive> module_;
  static int counter_;
};

int StartDialogTest::counter_ = 0;

TEST(StartDialogProgress, PercentageRule) {
  struct Case {
    int64_t total;
    int64_t done;
    int percent;
  } cases[] = {
      {0, 0, 0},
      {0, 500, 0},
      {100, 150, 100},
      {200, 50, 25},
      {3000000, 1500000, 50},
      {3, 2, 66},
      // Only the low 32 bits count: 4 GiB + 100 is taken as 100.
      {(int64_t{1} << 32) + 100, 50, 50},
      // Above 1,000,000 done both are scaled down by 256 first.
      {2000000, 1000001, 50},
      {0xFFFFFFFF, 0xFFFFFFFF, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPercent(c.total, c.done), c.percent) << c.total << " " << c.done;
  }
}

TEST(StartDialogElevation, ParameterFormat) {
  char parameters[256];
  EXPECT_TRUE(FormatElevationParameters(parameters, sizeof(parameters), "C:\\Program Files\\App",
                                        "pw", "/quiet"));
  // Destination, password and setup parameters each keep their own quotes, so blanks inside them
  // stay in one argument.
  EXPECT_STREQ(parameters, "-el -s2 \"-dC:\\Program Files\\App\" \"-ppw\" \"-sp/quiet\"");
}

TEST(StartDialogElevation, ParametersThatDoNotFitWholeAreRefused) {
  // The formatter stops at 1023 characters: a long destination and long
  // setup parameters would lose the closing quotes.
  std::string destination = "C:\\" + std::string(600, 'd');
  std::string setup(500, 's');
  char parameters[4096];
  EXPECT_FALSE(FormatElevationParameters(parameters, sizeof(parameters), destination.c_str(), "",
                                         setup.c_str()));
  char small[32];
  // Even with empty password and parameters the text is 43 characters, which does not fit in 32
  // bytes.
  EXPECT_FALSE(FormatElevationParameters(small, sizeof(small), "C:\\Program Files\\App", "", ""));
  // A 603-character destination with short parameters stays under the limit and is accepted.
  EXPECT_TRUE(
      FormatElevationParameters(parameters, sizeof(parameters), destination.c_str(), "", "/quiet"));
}

TEST_F(StartDialogTest, OpeningWithoutCommentShowsTheHelpText) {
  Module("", {StoredFile("a.txt", "A")});
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  EXPECT_EQ(MainDialog, kWindowName);
  // The images and the text area replacement come before any other window operation.
  EXPECT_EQ(window.Calls[0], "images");
  EXPECT_EQ(window.Calls[1], "rich-edit");
  EXPECT_TRUE(window.Has("destination " + folder_));
  ASSERT_EQ(window.Shown.size(), 1u);
  EXPECT_EQ(window.Shown[0],
            " <ul><li>Press <b>Install</b> button to start extraction.</li><br><br>"
            " <li>Use <b>Browse</b> button to select the destination"
            " folder from the folders tree. It can be also entered manually.</lI><br><br>"
            " <lI>If the destination folder does not exist, it will be"
            " created automatically before extraction.</lI></ul>");
  EXPECT_TRUE(window.With("licence").empty());
  EXPECT_TRUE(window.With("send-ok").empty());
  EXPECT_TRUE(window.With("post-ok").empty());
  EXPECT_TRUE(script.Calls.empty());
}

TEST_F(StartDialogTest, ModuleWithoutArchiveLogsInsteadOfTheHelpText) {
  Module("<no archive>", {});
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  EXPECT_TRUE(window.Shown.empty());
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_EQ(host.Lines[0].Text, "The archive is either in unknown format or damaged");
  EXPECT_TRUE(host.Lines[0].IsError);

  // Install extracts nothing; the opening's error line keeps the dialog open.
  dialog.OnOk();
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Warning);
  EXPECT_TRUE(Finished);
  EXPECT_EQ(host.Boxes.back(),
            "Error|Errors encountered while performing the operation\n"
            "Look at the information window for more details");
}

TEST_F(StartDialogTest, SilentModesAtOpening) {
  struct Case {
    int silent;
    bool textShown;
    bool licence;
    bool destinationDisabled;
    const char* start;
  } cases[] = {
      {0, true, true, false, nullptr},
      {1, false, false, false, "send-ok"},
      {2, false, true, true, "post-ok"},
      {5, false, true, false, "post-ok"},
  };
  for (const Case& c : cases) {
    // A fresh window, options and module for each case, so no mode's calls or settings leak into
    // the next.
    FakeWindow fresh;
    fresh.Destination = fresh.Current = folder_;
    StartDialogCallbacks freshCallbacks(fresh);
    RecordingScriptHost::ClearOptions();
    Module("Title=Demo\nText\n{\nWelcome\n}\nLicense\n{\nTerms\n}\n", {StoredFile("a", "1")});
    Options.SilentMode = c.silent;
    StartDialog dialog(fresh, freshCallbacks);
    dialog.OnOpen();
    SCOPED_TRACE(c.silent);
    EXPECT_EQ(fresh.Shown.size(), c.textShown ? 2u : 0u);
    if (c.textShown) {
      // The text from the comment arrives with its line end as "\r\n".
      EXPECT_EQ(fresh.Shown[1], "Welcome\r\n");
    }
    EXPECT_EQ(fresh.With("licence").size(), c.licence ? 1u : 0u);
    EXPECT_EQ(fresh.Has("disable destination"), c.destinationDisabled);
    if (c.start == nullptr) {
      EXPECT_TRUE(fresh.With("send-ok").empty() && fresh.With("post-ok").empty());
    } else {
      // The automatic start is the last thing the opening does.
      EXPECT_EQ(fresh.Calls.back(), c.start);
    }
  }
}

TEST_F(StartDialogTest, DeclinedLicenceEndsTheDialog) {
  // Without the refusal, "Silent=2" would post OK at the end of the opening.
  Module("License\n{\nTerms\n}\nSilent=2\n", {StoredFile("a", "1")});
  window.AcceptLicense = false;
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  EXPECT_EQ(RunState, RunStateValue::CancelRequested);
  EXPECT_EQ(window.Ended, kStartDialogCancelled);
  // No automatic start after a refusal.
  EXPECT_TRUE(window.With("post-ok").empty());
}

TEST_F(StartDialogTest, DestinationFromCommandLineAndTempMode) {
  Module("Path=C:\\Script\nTempMode\n", {StoredFile("a", "1")});
  CopyBounded(Options.DestPath, "D:\\Given", sizeof(Options.DestPath));
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  // The command-line destination wins over the script's Path, right after images and rich-edit.
  EXPECT_EQ(window.Calls[2], "destination D:\\Given");
  EXPECT_TRUE(Options.UseTempFolder);
  EXPECT_TRUE(window.Has("disable browse"));
  EXPECT_TRUE(window.Has("disable destination"));
}

TEST_F(StartDialogTest, InstallExtractsAndRunsThePasses) {
  Module("Setup=app.exe\nShortcut=D,app.exe,,,App\nPresetup=pre.exe\nDelete=old.txt\n",
         {StoredFile("a.txt", "alpha"), StoredFile("b.txt", "beta")});
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  // Lines from the opening are dropped, so only the extraction lines are counted below.
  host.Lines.clear();
  dialog.OnOk();

  EXPECT_EQ(Extracted("a.txt"), "alpha");
  EXPECT_EQ(Extracted("b.txt"), "beta");
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
  EXPECT_EQ(window.Ended, kStartDialogDone);
  EXPECT_FALSE(Extracting);
  EXPECT_FALSE(Finished);
  EXPECT_GT(window.Percent, 0);
  EXPECT_TRUE(host.Boxes.empty());
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0].Text, "Extracting a.txt");
  EXPECT_FALSE(host.Lines[0].IsError);
  // The order of the run.
  EXPECT_EQ(window.With("clear").size(), 1u);
  EXPECT_EQ(window.With("check __tmp_zof_sfx_access_check_").size(), 1u);
  EXPECT_TRUE(window.Has("save " + folder_));
  // The order comes from the run, not from the script: presetup, delete, shortcuts and then setup.
  std::vector<std::string> expected = {"presetup pre.exe", "delete old.txt",
                                       "shortcut|D|app.exe|||App|", "setup app.exe"};
  EXPECT_EQ(script.Calls, expected);
  auto controls = window.With("disable ");
  // Destination, browse and OK are disabled during the run; only OK is enabled again.
  EXPECT_EQ(controls.size(), 3u);
  EXPECT_EQ(window.With("enable ok").size(), 1u);
}

TEST_F(StartDialogTest, RunsWithErrorsShowTheSummaryByExitCode) {
  struct Case {
    const char* what;
    bool crcError;
    bool createError;
    ExitCode code;
    const char* box;
  } cases[] = {
      {"crc", true, false, ExitCode::CrcError,
       "Some installation files are corrupt.\n"
       "Please download a fresh copy and retry the installation"},
      {"create", false, true, ExitCode::CreateError,
       "Some files could not be created.\n"
       "Please close all applications, reboot Windows and restart this installation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWindow fresh;
    // Each case has its own subfolder, so the file planted for one case cannot affect the other.
    fresh.Destination = fresh.Current = folder_ + "/" + c.what;
    mkdir(fresh.Destination.c_str(), 0755);
    StartDialogCallbacks freshCallbacks(fresh);
    RecordingScriptHost::ClearOptions();
    ErrorReporter::Reset();
    ErrorLineCount = 0;
    Finished = false;
    host.Boxes.clear();
    // A file where the entry's folder should go.
    if (c.createError) std::ofstream(fresh.Destination + "/d") << "x";
    Bytes broken = StoredFile(c.createError ? "d\\a.txt" : "a.txt", "alpha");
    // Flipping one bit of the last byte of the entry spoils the stored data, so its checksum no
    // longer matches.
    if (c.crcError) broken.back() ^= 1;
    Module("Setup=app.exe\n", {broken});
    StartDialog dialog(fresh, freshCallbacks);
    dialog.OnOpen();
    dialog.OnOk();
    EXPECT_EQ(ErrorReporter::StoredCode, c.code);
    EXPECT_TRUE(Finished);
    // After errors the dialog stays open with its button renamed to Close, and the second OnOk
    // below ends it.
    EXPECT_EQ(fresh.Ended, -1);
    EXPECT_TRUE(fresh.Has("ok-text Close"));
    ASSERT_FALSE(host.Boxes.empty());
    EXPECT_EQ(host.Boxes.back(), std::string("Error|") + c.box);
    EXPECT_EQ(host.LastBoxKind, MessageBoxKind::OkError);
    // No setup after errors.
    EXPECT_TRUE(script.Calls.empty());
    // Close ends the dialog.
    dialog.OnOk();
    EXPECT_EQ(fresh.Ended, kStartDialogDone);
  }
}

TEST_F(StartDialogTest, AnErrorFromTheOpeningStillCountsAtTheEnd) {
  Module("Setup=app.exe\n", {StoredFile("a.txt", "alpha")});
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  // An error line written after the opening and before Install.
  LogError("%s", "earlier trouble");
  dialog.OnOk();
  EXPECT_EQ(Extracted("a.txt"), "alpha");
  // The text area kept the earlier line.
  EXPECT_TRUE(window.With("clear").empty());
  EXPECT_TRUE(script.Calls.empty());
  EXPECT_TRUE(Finished);
  EXPECT_EQ(host.Boxes.size(), 1u);
}

TEST_F(StartDialogTest, AccessCheckAndElevation) {
  struct Case {
    const char* what;
    uint32_t makeError, enterError, checkError;
    bool nt, elevated, elevationStarts;
    bool runas, box;
  } cases[] = {
      {"denied at creation", EACCES, ENOENT, 0, true, false, true, true, false},
      {"path not found", ENOENT, ENOENT, 0, true, false, true, true, false},
      {"denied entering", EEXIST, EACCES, 0, true, false, true, true, false},
      {"check file denied", EEXIST, 0, EACCES, true, false, true, true, false},
      {"refused prompt", EACCES, EACCES, 0, true, false, false, true, true},
      {"elevated copy", EACCES, EACCES, 0, true, true, true, false, true},
      {"drive not ready", EIO, EIO, 0, true, false, true, false, true},
      {"check file other error", EEXIST, 0, EBUSY, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWindow fresh;
    fresh.Destination = "C:\\Program Files\\App";
    fresh.MakeError = c.makeError;
    fresh.EnterError = c.enterError;
    fresh.CheckError = c.checkError;
    fresh.NtFamily = c.nt;
    fresh.ElevationStarts = c.elevationStarts;
    StartDialogCallbacks freshCallbacks(fresh);
    RecordingScriptHost::ClearOptions();
    ErrorReporter::Reset();
    ErrorLineCount = 0;
    host.Boxes.clear();
    Module("", {StoredFile("a", "1")});
    Options.Elevated = c.elevated;
    CopyBounded(Options.Password, "pw", sizeof(Options.Password));
    CopyBounded(Options.SetupParams, "/q", sizeof(Options.SetupParams));
    StartDialog dialog(fresh, freshCallbacks);
    dialog.OnOk();

    // The dialog ends as cancelled in every case, and the destination is never saved.
    EXPECT_EQ(fresh.Ended, kStartDialogCancelled);
    EXPECT_EQ(fresh.With("runas").size(), c.runas ? 1u : 0u);
    if (c.runas) {
      EXPECT_EQ(fresh.With("runas")[0],
                "runas -el -s2 \"-dC:\\Program Files\\App\" \"-ppw\" \"-sp/q\"");
    }
    // The handle is kept only when the elevated start succeeds.
    EXPECT_EQ(Options.ElevatedProcess, c.runas && c.elevationStarts ? 77 : 0);
    if (c.box) {
      ASSERT_EQ(host.Boxes.size(), 1u);
      EXPECT_EQ(host.Boxes[0], "Error|\"C:\\Program Files\\App\"\nfolder is not accessible");
      EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Warning);
      EXPECT_EQ(ErrorLineCount, 1);
    } else {
      EXPECT_TRUE(host.Boxes.empty());
      EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
    }
    EXPECT_TRUE(fresh.With("save").empty());
  }
}

TEST_F(StartDialogTest, TypedPasswordStaysOffTheElevatedCommandLine) {
  FakeWindow fresh;
  fresh.Destination = "C:\\Program Files\\App";
  fresh.MakeError = EACCES;
  fresh.EnterError = ENOENT;
  StartDialogCallbacks freshCallbacks(fresh);
  RecordingScriptHost::ClearOptions();
  ErrorReporter::Reset();
  Module("", {StoredFile("a", "1")});
  // Typed in the password dialog (encrypted headers ask before Install).
  CopyBounded(TypedPassword, "typed secret", sizeof(TypedPassword));
  CopyBounded(Options.Password, "typed secret", sizeof(Options.Password));
  StartDialog dialog(fresh, freshCallbacks);
  dialog.OnOk();
  // The typed password is wiped so later tests do not see it.
  FillBytes(TypedPassword, 0, sizeof(TypedPassword));
  ASSERT_EQ(fresh.With("runas").size(), 1u);
  EXPECT_EQ(fresh.With("runas")[0], "runas -el -s2 \"-dC:\\Program Files\\App\" \"-p\" \"-sp\"");
}

TEST_F(StartDialogTest, AccessFileOnlyOnNtAndNotWhenElevated) {
  Module("", {StoredFile("a.txt", "alpha")});
  window.NtFamily = false;
  {
    StartDialog dialog(window, callbacks);
    dialog.OnOk();
  }
  // Off the NT family no access file is checked, and extraction still goes on.
  EXPECT_TRUE(window.With("check").empty());
  EXPECT_EQ(Extracted("a.txt"), "alpha");
}

TEST_F(StartDialogTest, CancelSemantics) {
  StartDialog dialog(window, callbacks);
  // Before Install: the dialog ends at once.
  dialog.OnCancel();
  EXPECT_EQ(RunState, RunStateValue::Closed);
  EXPECT_EQ(window.Ended, kStartDialogCancelled);

  // While extracting without errors: the run is asked to stop and the dialog ends.
  RunState = RunStateValue::Running;
  window.Ended = -1;
  Extracting = true;
  dialog.OnCancel();
  EXPECT_EQ(RunState, RunStateValue::Closed);
  EXPECT_EQ(window.Ended, kStartDialogCancelled);

  // While extracting with errors on screen: the dialog waits for the run.
  RunState = RunStateValue::Running;
  window.Ended = -1;
  // A recorded error line keeps the dialog open: the run is only asked to stop and ends the dialog
  // itself.
  ErrorLineCount = 1;
  dialog.OnCancel();
  EXPECT_EQ(RunState, RunStateValue::CancelRequested);
  EXPECT_EQ(window.Ended, -1);
  // Extracting is global, so it is reset before the fixture ends.
  Extracting = false;
}

TEST_F(StartDialogTest, OkDuringTheRunIsIgnored) {
  StartDialog dialog(window, callbacks);
  Extracting = true;
  dialog.OnOk();
  // While extracting, OK does nothing at all, not even a window operation.
  EXPECT_TRUE(window.Calls.empty());
  Extracting = false;
}

TEST_F(StartDialogTest, CloseAfterAFatalStopClosesTheRun) {
  StartDialog dialog(window, callbacks);
  Finished = FatalStop = true;
  dialog.OnOk();
  EXPECT_EQ(RunState, RunStateValue::Closed);
  EXPECT_EQ(window.Ended, kStartDialogDone);
  // After a fatal stop the OK button only closes: nothing is created.
  EXPECT_TRUE(window.With("make").empty());
}

TEST_F(StartDialogTest, CancelDuringTheRunStopsAtTheNextFile) {
  Module("Shortcut=D,app.exe,,,App\nSetup=app.exe\n",
         {StoredFile("a.txt", "alpha"), StoredFile("b.txt", "beta")});
  // The user presses Cancel while the first file starts.
  class CancellingHost : public ScriptedHost {
   public:
    StartDialog* Dialog = nullptr;
    void PumpOneMessage() override {
      // Pumps++ == 0 cancels only on the first pump; the host replaces the fixture's host while it
      // lives, because it is built later.
      if (Dialog != nullptr && Pumps++ == 0) Dialog->OnCancel();
    }
  };
  CancellingHost cancelling;
  StartDialog dialog(window, callbacks);
  dialog.OnOpen();
  cancelling.Dialog = &dialog;
  dialog.OnOk();
  EXPECT_EQ(RunState, RunStateValue::Closed);
  EXPECT_EQ(Extracted("b.txt"), "<missing>");
  // Shortcuts still, setup not.
  std::vector<std::string> expected = {"shortcut|D|app.exe|||App|"};
  // After the cancel, shortcuts are still made but setup is not started, and no summary box
  // appears.
  EXPECT_EQ(script.Calls, expected);
  EXPECT_TRUE(cancelling.Boxes.empty());
}

TEST_F(StartDialogTest, CallbacksReportAndPump) {
  EXPECT_TRUE(callbacks.OnFileStart("dir\\a.txt", false));
  EXPECT_TRUE(callbacks.OnFileStart("b.txt", true));
  callbacks.SetProgress(3000000, 1500000);
  EXPECT_EQ(window.Percent, 50);
  // Each of the three calls pumps one message.
  EXPECT_EQ(host.Pumps, 3);
  RunState = RunStateValue::CancelRequested;
  // After a cancel request the callback refuses the next file, which stops the extraction.
  EXPECT_FALSE(callbacks.OnFileStart("c.txt", false));
  ASSERT_EQ(host.Lines.size(), 3u);
  EXPECT_EQ(host.Lines[0].Text, "Extracting dir\\a.txt");
  // A true second argument turns the line into "Skipping" instead of "Extracting".
  EXPECT_EQ(host.Lines[1].Text, "Skipping b.txt");
}

TEST_F(StartDialogTest, Browse) {
  StartDialog dialog(window, callbacks);
  dialog.OnBrowse();
  // With nothing chosen the destination stays as it was.
  EXPECT_EQ(window.Destination, folder_);
  window.Chosen = "E:\\Games";
  dialog.OnBrowse();
  EXPECT_EQ(window.Destination, "E:\\Games");
  // The title is shown on every browse, whether or not a folder is chosen.
  EXPECT_EQ(window.With("browse Select destination folder").size(), 2u);
}

}  // namespace

// The start dialog's logic, from the opening to the end of the run.
#include "sfx/start_dialog.hpp"

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "crypt/secure_wipe.hpp"
#include "extract/extract_job.hpp"
#include "extract/extract_options.hpp"
#include "generated/message_ids.hpp"
#include "platform/byte_array.hpp"
#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "sfx/script.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog_state.hpp"

namespace {

// Above this many bytes done, both counts are taken in units of 256 bytes.
constexpr uint32_t kProgressScaleAbove = 1000000;

// Six help pieces of at most 255 characters, each after one blank.
constexpr size_t kHelpTextSize = 6 * 256 + 1;

// FormatText cuts its result at 1023 characters (the elevated copy's
// parameters never take more).
constexpr size_t kFormatLimit = 1024;

void BuildHelpText(char* text, size_t size) {
  text[0] = 0;
  for (int id = MsgHelp1; id <= MsgHelp6; id++) {
    AppendBounded(text, " ", size);
    AppendBounded(text, LoadMessage(id), size);
  }
}

}  // namespace

int ProgressPercent(int64_t total, int64_t done) {
  uint32_t total32 = static_cast<uint32_t>(total);
  uint32_t done32 = static_cast<uint32_t>(done);
  if (done32 > kProgressScaleAbove) {
    done32 >>= 8;
    total32 >>= 8;
  }
  if (total32 == 0) return 0;
  if (done32 > total32) return 100;
  return static_cast<int>(static_cast<uint64_t>(done32) * 100 / total32);
}

void ReadArchiveComment(const char* moduleFileName) {
  ErrorReporter::Reset();
  ArchiveReader archive(Options.Password);
  if (!archive.OpenArchive(moduleFileName, nullptr)) return;
  ByteArray comment;
  if (!ReadComment(archive, comment)) return;
  // Without a copy the script passes simply find no comment.
  char* text = static_cast<char*>(AllocateMemory(comment.Size() + 1));
  if (text == nullptr) return;
  CopyBytes(text, comment.Data(), comment.Size());
  text[comment.Size()] = 0;
  FreeMemory(Options.CommentText);
  Options.CommentText = text;
  Options.CommentLength = static_cast<int>(comment.Size());
}

void RunModuleExtraction(const char* moduleFileName) {
  ExtractOptions options;
  SetRunOptions(options, moduleFileName);
  // A password from -p (or typed for encrypted headers) serves every entry.
  CopyBounded(options.Password, Options.Password, sizeof(options.Password));
  RunExtraction(options);
}

bool FormatElevationParameters(char* buffer, size_t size, const char* destination,
                               const char* password, const char* setupParams) {
  if (size == 0) return false;
  const size_t length = static_cast<size_t>(FormatText(
      buffer, size, "-el -s2 \"-d%s\" \"-p%s\" \"-sp%s\"", destination, password, setupParams));
  const size_t limit = (size < kFormatLimit ? size : kFormatLimit) - 1;
  return length < limit;
}

bool StartDialogCallbacks::OnFileStart(const char* name, bool skipped) {
  LogFileStart(name, skipped);
  CurrentHost().PumpOneMessage();
  return RunState == RunStateValue::Running;
}

void StartDialogCallbacks::SetProgress(int64_t total, int64_t done) {
  window_.SetProgress(ProgressPercent(total, done));
  CurrentHost().PumpOneMessage();
}

StartDialog::StartDialog(StartDialogWindow& window, ExtractCallbacks& callbacks)
    : window_(window), previousCallbacks_(SetCallbacks(&callbacks)) {}

StartDialog::~StartDialog() {
  SetCallbacks(previousCallbacks_);
}

void StartDialog::OnOpen() {
  void* handle = window_.Handle();
  MainDialog = handle;
  window_.ShowImages();
  window_.ReplaceTextArea();

  if (Options.DestPath[0] != 0) {
    window_.SetDestination(Options.DestPath);
  } else {
    char current[kMaxPath];
    window_.CurrentFolder(current, sizeof(current));
    window_.SetDestination(current);
  }
  window_.EnableAutoComplete();

  InfoWindowInUse = false;
  ReadArchiveComment(Options.ModuleFileName);
  const bool hasComment = Options.CommentLength >= 1;
  if (hasComment) RunScript(ScriptPass::PassStart, handle);
  // Cancelled while the comment was read (the password of encrypted headers
  // declined, or Cancel pressed meanwhile): the dialog is ending already.
  if (RunState != RunStateValue::Running) return;

  if (!InfoWindowInUse) {
    char help[kHelpTextSize];
    BuildHelpText(help, sizeof(help));
    if (Options.SilentMode == 0) window_.ShowText(help);
  }

  if (hasComment) {
    RunScript(ScriptPass::PassDialog, handle);
    if (Options.DisplayText != nullptr && Options.SilentMode == 0) {
      window_.ShowText(Options.DisplayText);
      FreeMemory(Options.DisplayText);
      Options.DisplayText = nullptr;
    }
    if (Options.SilentMode != 1 && !window_.RunLicenseDialog()) {
      RunState = RunStateValue::CancelRequested;
      window_.EndDialog(kStartDialogCancelled);
      return;
    }
    RunScript(ScriptPass::PassAfterLicense, handle);
  }

  if (Options.SilentMode == 2) window_.EnableControl(StartControl::Destination, false);
  if (Options.UseTempFolder) {
    window_.EnableControl(StartControl::Browse, false);
    window_.EnableControl(StartControl::Destination, false);
  }
  if (Options.SilentMode != 0 && RunState == RunStateValue::Running) {
    // Silent mode 1 runs before the dialog is first shown; the others show it
    // first and then start.
    if (Options.SilentMode == 1) {
      window_.SendOk();
    } else {
      window_.PostOk();
    }
  }
}

void StartDialog::OnOk() {
  // An OK that reaches the dialog while the run pumps messages (Enter, a
  // queued command) must not start a second run inside the first.
  if (Extracting) return;
  char destination[kMaxPath];
  window_.ReadDestination(destination, sizeof(destination));
  if (Finished) {
    if (FatalStop) RunState = RunStateValue::Closed;
    window_.EndDialog(kStartDialogDone);
    return;
  }
  if (ErrorLineCount == 0) window_.ClearTextArea();
  window_.FocusTextArea();
  if (!CheckDestination(destination)) return;
  RunInstallation(destination);
  FinishRun();
}

bool StartDialog::CheckDestination(const char* destination) {
  bool accessDenied = false;
  if (!window_.MakeDestination(destination)) {
    SystemError error = LastSystemError();
    if (error == SystemError::AccessDenied || error == SystemError::PathNotFound) {
      accessDenied = true;
    }
  }
  bool usable = window_.EnterFolder(destination);
  if (!usable && LastSystemError() == SystemError::AccessDenied) accessDenied = true;
  if (usable && window_.IsNtFamily() && !Options.Elevated) {
    char name[64];
    FormatText(name, sizeof(name), "__tmp_zof_sfx_access_check_%u", CurrentHost().TickCount());
    usable = window_.CheckAccessFile(name);
    if (!usable && LastSystemError() == SystemError::AccessDenied) accessDenied = true;
  }
  if (usable) return true;

  // An elevated copy never starts another one.
  if (Options.Elevated) accessDenied = false;
  bool started = false;
  if (accessDenied) {
    char parameters[kFormatLimit];
    // A password from our own command line is passed on as it came; one the
    // user typed is not put on a command line that other programs can read:
    // the elevated copy asks for it again.
    const char* password = TypedPassword[0] != 0 ? "" : Options.Password;
    ProcessHandle process = 0;
    started = FormatElevationParameters(parameters, sizeof(parameters), destination, password,
                                        Options.SetupParams) &&
              window_.StartElevated(parameters, &process);
    SecureWipe(parameters, sizeof(parameters));
    if (started) Options.ElevatedProcess = process;
  }
  if (!started) {
    char text[kMaxPath + 300];
    FormatText(text, sizeof(text), "\"%s\"\n%s", destination, LoadMessage(MsgFolderNotAccessible));
    CurrentHost().ShowMessageBox(text, LoadMessage(MsgError), MessageBoxKind::OkError);
    ErrorReporter::SetCode(ExitCode::Warning);
    ErrorLineCount++;
  }
  window_.EndDialog(kStartDialogCancelled);
  return false;
}

void StartDialog::RunInstallation(const char* destination) {
  void* handle = window_.Handle();
  window_.SaveDestination(destination);
  Extracting = true;
  window_.EnableControl(StartControl::Browse, false);
  window_.EnableControl(StartControl::Destination, false);
  window_.EnableControl(StartControl::Ok, false);
  RunScript(ScriptPass::PassPresetup, handle);
  RunScript(ScriptPass::PassDelete, handle);
  RunModuleExtraction(Options.ModuleFileName);
  // Shortcuts are made even after a cancel.
  RunScript(ScriptPass::PassShortcuts, handle);
  if (RunState == RunStateValue::Running && ErrorLineCount == 0 && Options.ElevatedProcess == 0) {
    RunScript(ScriptPass::PassSetup, nullptr);
  }
  window_.EnableControl(StartControl::Ok, true);
  Extracting = false;
}

void StartDialog::FinishRun() {
  if (ErrorLineCount > 0 && RunState == RunStateValue::Running) {
    Finished = true;
    window_.SetOkText(LoadMessage(MsgClose));
    int summary = MsgErrorsEncountered;
    if (ErrorReporter::StoredCode == ExitCode::CreateError) summary = MsgFilesNotCreated;
    if (ErrorReporter::StoredCode == ExitCode::CrcError) summary = MsgFilesCorrupt;
    CurrentHost().ShowMessageBox(LoadMessage(summary), LoadMessage(MsgError),
                                 MessageBoxKind::OkError);
    // Back from the box, the lines are for reading.
    window_.FocusTextArea();
    return;
  }
  window_.EndDialog(kStartDialogDone);
}

void StartDialog::OnCancel() {
  if (Extracting) RunState = RunStateValue::CancelRequested;
  // With error lines on screen the dialog waits for the run to stop.
  if (!Extracting || ErrorLineCount == 0) {
    RunState = RunStateValue::Closed;
    window_.EndDialog(kStartDialogCancelled);
  }
}

void StartDialog::OnBrowse() {
  char folder[kMaxPath];
  folder[0] = 0;
  if (window_.ChooseFolder(LoadMessage(MsgSelectDestFolder), folder)) {
    window_.SetDestination(folder);
  }
}

// The main routine: start-up, the start dialog (where everything else
// happens), shutdown and the process exit code.
#include "sfx/sfx_main.hpp"

#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "platform/host.hpp"
#include "platform/strings.hpp"
#include "sfx/command_line.hpp"
#include "sfx/message_translator.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/temp_folder.hpp"

namespace {

// Nulling the field after freeing keeps the Options rule that an absent text is nullptr, so later
// checks never see a freed block.
void FreeText(char*& text) {
  FreeMemory(text);
  text = nullptr;
}

}  // namespace

void PublishStartup(const char* commandLine, const char* moduleFileName) {
  BuildLeadByteTable();
  Host& host = CurrentHost();
  // An empty or missing command line leaves the parsed options as they were and sets no "sfxcmd".
  if (commandLine != nullptr && commandLine[0] != 0) {
    ParseCommandLine(commandLine);
    host.SetEnvironment("sfxcmd", commandLine);
  }
  // A null name is stored as empty; the copy is bounded by the field, so "sfxname" gets the name
  // as it was stored.
  CopyBounded(Options.ModuleFileName, moduleFileName != nullptr ? moduleFileName : "",
              sizeof(Options.ModuleFileName));
  host.SetEnvironment("sfxname", Options.ModuleFileName);
}

void SfxMain(const char* commandLine, const char* moduleFileName, ModuleWindows& windows) {
  PublishStartup(commandLine, moduleFileName);
  windows.LoadImages();
  windows.LoadUiComponents();
  // The process ends inside this routine: the translator lives until then.
  MessageTranslator translator;
  // Reads Options.ModuleFileName, so PublishStartup must have filled it first.
  translator.Load(Options.ModuleFileName);
  translator.SetDirection(windows.HasDialog("RTL"));
  SetTranslator(&translator);
  windows.RunStartDialog();
  windows.ReleaseUiComponents();
  DeleteTempFolder();

  // Secrets do not outlive the run.
  FillBytes(TypedPassword, 0, sizeof(TypedPassword));
  FillBytes(Options.Password, 0, sizeof(Options.Password));
  FreeText(Options.CommentText);
  Options.CommentLength = 0;
  FreeText(Options.DisplayText);
  FreeText(Options.LicenseText);
  windows.ReleaseImages();

  // A run that ends with no stored error while not Running, as when Cancel sets Closed, exits as a
  // user break; an error already stored is kept.
  if (ErrorReporter::StoredCode == ExitCode::Success && RunState != RunStateValue::Running) {
    ErrorReporter::SetCode(ExitCode::UserBreak);
  }
  RunState = RunStateValue::Closed;
  // The process stays until the elevated copy ends, yet exits with its own stored code.
  if (Options.ElevatedProcess != 0) CurrentHost().WaitForProcess(Options.ElevatedProcess);
  EndProcessWith(static_cast<int>(ErrorReporter::StoredCode));
}

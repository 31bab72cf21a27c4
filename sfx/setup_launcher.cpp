// Setup and presetup programs: splitting the command line and the start
// sequence with its waits and pauses.
#include "sfx/setup_launcher.hpp"

#include "platform/code_pages.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

// How long a started program may take to be ready for input.
constexpr uint32_t kIdleWait = 2000;

}  // namespace

bool SplitSetupCommand(const char* commandLine, SetupCommand* command) {
  command->Program[0] = 0;
  command->Parameters[0] = 0;
  command->RetryProgram[0] = 0;
  if (StringLength(commandLine) >= kSetupCommandLimit) return false;

  // Work on a copy: the walk turns the closing quote into a blank and the blank
  // that ends the name into the end of the name.
  char line[kMaxPath];
  CopyBounded(line, commandLine, sizeof(line));
  char* parameters = nullptr;
  char* p = line;
  while (*p != 0) {
    if (*p == '"') {
      char* closing = p + 1;
      while (*closing != 0 && *closing != '"') closing = StepChar(closing);
      if (*closing == 0) break;
      *closing = ' ';
      p = closing;
      continue;
    }
    if (*p == ' ') {
      *p = 0;
      parameters = p + 1;
      break;
    }
    p = StepChar(p);
  }
  CopyBounded(command->RetryProgram, line, sizeof(command->RetryProgram));
  CopyBounded(command->Program, line[0] == '"' ? line + 1 : line, sizeof(command->Program));
  if (parameters != nullptr) {
    CopyBounded(command->Parameters, parameters, sizeof(command->Parameters));
  }
  return true;
}

const char* SetupVerb(const char* program) {
  return ExtensionIs(program, "inf") ? "Install" : nullptr;
}

uint32_t SetupPause(const char* program, bool isPresetup, bool tempMode) {
  if (ExtensionIs(program, "exe")) return 0;
  if (isPresetup) return 200;
  return tempMode ? 7000 : 1000;
}

void LaunchSetupProgram(SetupLauncher& launcher, const char* commandLine, bool isPresetup,
                        bool tempMode, const char* setupParams) {
  SetupCommand command;
  if (!SplitSetupCommand(commandLine, &command)) return;
  if (setupParams != nullptr && setupParams[0] != 0) {
    CopyBounded(command.Parameters, setupParams, sizeof(command.Parameters));
  }
  const char* verb = SetupVerb(command.Program);

  char program[kMaxPath];
  if (launcher.FileExists(command.Program)) {
    launcher.FullPathName(command.Program, program);
  } else {
    CopyBounded(program, command.Program, sizeof(program));
    if (isPresetup) {
      // The shell would find "name.exe" for "name"; any other missing presetup
      // starts nothing.
      char withExe[kMaxPath];
      CopyBounded(withExe, command.Program, sizeof(withExe));
      if (StringLength(withExe) + 4 >= sizeof(withExe)) return;
      StringAppend(withExe, ".exe");
      if (!launcher.FileExists(withExe)) return;
    }
  }

  const char* parameters = command.Parameters[0] != 0 ? command.Parameters : nullptr;
  ProcessHandle process = 0;
  if (!launcher.Start(program, parameters, verb, false, &process) &&
      !launcher.Start(command.RetryProgram, parameters, verb, true, &process)) {
    return;
  }

  bool hidden = false;
  if (process != 0) {
    if (tempMode || isPresetup) {
      hidden = launcher.HideDialog();
      launcher.WaitUntilIdle(process, kIdleWait);
      launcher.WaitForEnd(process);
    }
    launcher.CloseProcess(process);
  }
  uint32_t pause = SetupPause(program, isPresetup, tempMode);
  if (pause != 0) launcher.Pause(pause);
  if (hidden) launcher.ShowDialog();
}

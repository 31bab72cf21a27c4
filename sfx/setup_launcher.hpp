// How a Setup or Presetup command line becomes a program start: the program
// name and its parameters, the shell verb, whether it starts at all, how long
// the module waits, and the pause after it. The system side (the shell, the
// process handle, the start dialog) is behind SetupLauncher, so that the
// sequence runs the same against a test's substitute.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/host.hpp"
#include "platform/text_types.hpp"

// Command lines of this many characters or more are not started.
constexpr size_t kSetupCommandLimit = 1014;

struct SetupCommand {
  // The program name without the quotes around it.
  char Program[kMaxPath];
  // Everything after the blank that ends the program name (empty when none).
  char Parameters[kMaxPath];
  // The second try's program name: the command line from its first character
  // up to the end of the name (a leading quote kept).
  char RetryProgram[kMaxPath];
};

// Splits a command line. A quoted program name may hold blanks; the name ends
// at the first blank outside the quotes and the rest of the line is the
// parameters. False (and nothing split) for a line of kSetupCommandLimit
// characters or more.
bool SplitSetupCommand(const char* commandLine, SetupCommand* command);
// "Install" for an information file (".inf", any case), else nullptr (the
// shell's default verb).
const char* SetupVerb(const char* program);
// Milliseconds to pause after the program was started (and waited for): none
// for an ".exe" program; otherwise 200 for a presetup, 7000 for a setup in
// temporary mode and 1000 for any other setup.
uint32_t SetupPause(const char* program, bool isPresetup, bool tempMode);

class SetupLauncher {
 public:
  virtual ~SetupLauncher() = default;
  virtual bool FileExists(const char* name) = 0;
  // The absolute form of name into path (kMaxPath bytes).
  virtual void FullPathName(const char* name, char* path) = 0;
  // Starts the program through the shell in the current folder, shown
  // normally, with the system's error messages suppressed unless showErrors.
  // *process gets the process handle, 0 when the shell gave none. verb and
  // parameters may be nullptr.
  virtual bool Start(const char* program, const char* parameters, const char* verb, bool showErrors,
                     ProcessHandle* process) = 0;
  // Hides the start dialog when it exists and is visible; true when it did.
  virtual bool HideDialog() = 0;
  virtual void ShowDialog() = 0;
  // Waits until the process is ready for input, at most milliseconds.
  virtual void WaitUntilIdle(ProcessHandle process, uint32_t milliseconds) = 0;
  // Waits until the process has ended.
  virtual void WaitForEnd(ProcessHandle process) = 0;
  virtual void CloseProcess(ProcessHandle process) = 0;
  virtual void Pause(uint32_t milliseconds) = 0;
};

// The whole start of one Setup (isPresetup false) or Presetup command line.
// setupParams (the -sp switch), when not empty, replaces the parameters of the
// command line. A presetup, and a setup in temporary mode, is waited for with
// the start dialog hidden; a setup otherwise runs on by itself.
void LaunchSetupProgram(SetupLauncher& launcher, const char* commandLine, bool isPresetup,
                        bool tempMode, const char* setupParams);

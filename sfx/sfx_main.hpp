// The module's main routine, from process start to process end.
#pragma once

// The window side of the main routine: the module implements it with its
// resources and dialogs (sfx/win32), native tests with a substitute.
class ModuleWindows {
 public:
  virtual ~ModuleWindows() = default;
  // Icon 100 and bitmap 101 of the module; either may be missing.
  virtual void LoadImages() = 0;
  // The user-interface components (common controls) the dialogs need.
  virtual void LoadUiComponents() = 0;
  // True when the module has a dialog resource of that name.
  virtual bool HasDialog(const char* name) {
    (void)name;
    return false;
  }
  // Runs the modal start dialog "STARTDLG" without owner; returns when it has
  // ended, with its window forgotten.
  virtual void RunStartDialog() = 0;
  virtual void ReleaseUiComponents() = 0;
  virtual void ReleaseImages() = 0;
};

// Runs the module: parses commandLine (the whole command line, program name
// first; nullptr when there is none), publishes "sfxcmd" and "sfxname" for the
// programs it starts, loads the translation from the module's own file, runs
// the start dialog, and ends the process with the
// stored exit code. Never returns.
[[noreturn]] void SfxMain(const char* commandLine, const char* moduleFileName,
                          ModuleWindows& windows);

// Start-up steps 1 to 3 on their own: the lead-byte table, the command line
// with "sfxcmd", the module's file name with "sfxname".
void PublishStartup(const char* commandLine, const char* moduleFileName);

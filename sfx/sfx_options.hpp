// The run's settings from the command line and the script: one process-wide
// record. Text fields are zero-terminated in the ANSI code page.
#pragma once
#include <cstdint>

#include "platform/host.hpp"
#include "platform/text_types.hpp"

struct SfxOptions {
  char ModuleFileName[kMaxPath];
  char DestPath[kMaxPath];
  char Password[128];
  char SetupParams[kMaxPath];
  // 0: normal dialog; 1: the run starts before the dialog is shown; 2: the
  // dialog starts by itself and the destination cannot be edited (3..9 from the
  // script: like 2 with an editable destination).
  int SilentMode;
  bool SilentFromCommandLine;
  bool Elevated;
  bool OverwriteAll;
  bool SkipAll;
  bool UseTempFolder;
  bool TempModeDeclined;
  bool RememberPath;
  char ScriptPath[kMaxPath];
  // Owned texts (heap blocks of platform/heap.hpp), nullptr when absent.
  char* CommentText;
  int CommentLength;
  char* DisplayText;
  char* LicenseText;
  // The elevated copy the first copy waits for; 0 when none.
  ProcessHandle ElevatedProcess;
};

extern SfxOptions Options;

// The password typed in the password dialog; wiped before the process ends.
extern char TypedPassword[128];

// Sets every field to its initial value (ModuleFileName too: empty).
void ResetSfxOptions();

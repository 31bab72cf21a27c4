// Process exit codes. Only these values occur; ErrorReporter keeps the one
// that decides the end of the run by its priority rule.
#pragma once

enum class ExitCode : int {
  Success = 0,
  Warning = 1,
  FatalError = 2,
  CrcError = 3,
  WriteError = 5,
  OpenError = 6,
  MemoryError = 8,
  CreateError = 9,
  UserBreak = 255,
};

// The run state every long operation watches. It moves from Running to
// CancelRequested (the user cancelled) and to Closed (the start dialog is
// closed for good); it never returns to Running.
enum class RunStateValue : int { Running = 0, CancelRequested = 1, Closed = 2 };

extern RunStateValue RunState;

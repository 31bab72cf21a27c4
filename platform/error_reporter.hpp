// Exit codes with their priority rule, the fatal stop and the error helpers
// every layer reports through, and the lines of the information window.
#pragma once
#include "platform/exit_code.hpp"

class ErrorReporter {
 public:
  static ExitCode StoredCode;

  static void Reset();
  static void SetCode(ExitCode code);
  // Fatal stop: records the code, closes every open file (deleting files that
  // were being written), runs the final wait and ends the process with code.
  [[noreturn]] static void Stop(ExitCode code);

  [[noreturn]] static void MemoryError();
  static void OpenError(const char* name);
  static void CreateError(const char* name);
  [[noreturn]] static void ReadError(const char* name);
  [[noreturn]] static void WriteError(const char* name);
  static bool AskRetryWrite(const char* name);
  [[noreturn]] static void CloseError(const char* name);
  [[noreturn]] static void SeekError(const char* name);
};

// MessageLog: printf-style (%s, %d); a finished line is cut to 1023 characters.
// Logs an error line while RunState is Running and the format is not empty.
void LogError(const char* format, ...);
// Without the run-state check; a null format only counts one error line.
void LogErrorLine(const char* format, ...);
// A plain (progress) line; counts nothing.
void LogInfo(const char* format, ...);

// Information-window state (owned by the start dialog).
extern bool InfoWindowInUse;
extern int ErrorLineCount;

// Text of string id (at most 255 characters), translated; stays valid until
// eight further calls. An id without an entry gives "".
const char* LoadMessage(int id);
// The translation applied to every loaded text in place (buffer of size bytes).
// None until the translator installs itself: the texts stay as loaded.
using MessageTranslateHook = void (*)(char* text, int size);
void SetMessageTranslateHook(MessageTranslateHook hook);
// The untranslated text of string id from the module (platform part of
// LoadMessage); writes "" when the id has no entry.
void LoadStringText(int id, char* buffer, int size);

// Periodic cancel check between blocks: after the first 100 ms every call
// pumps one message; stops the run with UserBreak once RunState is not Running.
void PollCancel();

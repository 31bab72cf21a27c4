// Exit codes by their priority rule, the fatal stop and the error helpers with
// their messages. Every layer reports through here; the window side of a stop
// (the final wait of the start dialog) is the host's.
#include "platform/error_reporter.hpp"

#include "generated/message_ids.hpp"
#include "platform/file_handle.hpp"
#include "platform/host.hpp"
#include "platform/strings.hpp"

ExitCode ErrorReporter::StoredCode = ExitCode::Success;

void ErrorReporter::Reset() {
  StoredCode = ExitCode::Success;
}

void ErrorReporter::SetCode(ExitCode code) {
  switch (code) {
    case ExitCode::Warning:
    case ExitCode::UserBreak:
      if (StoredCode == ExitCode::Success) StoredCode = code;
      break;
    case ExitCode::FatalError:
      if (StoredCode == ExitCode::Success || StoredCode == ExitCode::Warning) StoredCode = code;
      break;
    case ExitCode::Success:
      break;
    default:
      // The latest of the serious errors wins.
      StoredCode = code;
      break;
  }
}

void ErrorReporter::Stop(ExitCode code) {
  SetCode(code);
  FileHandle::CloseAll();
  CurrentHost().FinalWait();
  EndProcessWith(static_cast<int>(code));
}

void ErrorReporter::MemoryError() {
  LogErrorLine(LoadMessage(MsgNotEnoughMemory));
  Stop(ExitCode::MemoryError);
}

void ErrorReporter::OpenError(const char* name) {
  LogError(LoadMessage(MsgCannotOpen), name);
}

void ErrorReporter::CreateError(const char* name) {
  LogError(LoadMessage(MsgCannotCreate), name);
}

void ErrorReporter::ReadError(const char* name) {
  LogError(LoadMessage(MsgReadError), name);
  Stop(ExitCode::FatalError);
}

void ErrorReporter::WriteError(const char* name) {
  LogError(LoadMessage(MsgWriteError), name);
  Stop(ExitCode::WriteError);
}

bool ErrorReporter::AskRetryWrite(const char* name) {
  LastErrorKeeper keepLastError;
  char text[1024];
  FormatText(text, sizeof(text), LoadMessage(MsgWriteError), name);
  return CurrentHost().ShowMessageBox(text, LoadMessage(MsgError), MessageBoxKind::RetryCancel) ==
         MessageBoxAnswer::Retry;
}

void ErrorReporter::CloseError(const char* name) {
  LogError(LoadMessage(MsgCloseError), name);
  Stop(ExitCode::FatalError);
}

void ErrorReporter::SeekError(const char* name) {
  // MsgSeekError has no text, so no line is shown; only the exit code remains.
  LogError(LoadMessage(MsgSeekError), name);
  Stop(ExitCode::FatalError);
}

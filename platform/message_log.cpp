// The error and progress lines of the information window: formatting, the
// 1023-character cut, the run-state rule and the count of error lines.
#include <cstdarg>

#include "platform/error_reporter.hpp"
#include "platform/host.hpp"
#include "platform/strings.hpp"

bool InfoWindowInUse = false;
int ErrorLineCount = 0;

namespace {

// A finished line holds at most 1023 characters.
constexpr size_t kLineSize = 1024;

void AppendFormatted(bool isError, const char* format, va_list arguments) {
  char line[kLineSize];
  FormatTextV(line, sizeof(line), format, arguments);
  CurrentHost().AppendLine(line, isError);
  InfoWindowInUse = true;
}

}  // namespace

void LogError(const char* format, ...) {
  if (RunState != RunStateValue::Running || format == nullptr || format[0] == 0) return;
  LastErrorKeeper keepLastError;
  va_list arguments;
  va_start(arguments, format);
  AppendFormatted(true, format, arguments);
  va_end(arguments);
  ErrorLineCount++;
}

void LogErrorLine(const char* format, ...) {
  if (format == nullptr) {
    ErrorLineCount++;
    return;
  }
  if (format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  AppendFormatted(true, format, arguments);
  va_end(arguments);
  ErrorLineCount++;
}

void LogInfo(const char* format, ...) {
  if (format == nullptr || format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  AppendFormatted(false, format, arguments);
  va_end(arguments);
}

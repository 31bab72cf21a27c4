// The plain defaults of the extraction callbacks and the process-wide slot.
#include "archive/extract_callbacks.hpp"

#include "platform/error_reporter.hpp"
#include "platform/exit_code.hpp"

namespace {

constexpr int kMsgExtracting = 101;
constexpr int kMsgSkipping = 102;
constexpr int kMsgExtractingFrom = 121;

ExtractCallbacks defaultCallbacks;  // the plain defaults
ExtractCallbacks* current = &defaultCallbacks;

// The file-name part of a path ("\" and "/" both separate).
const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

}  // namespace

bool LogFileStart(const char* name, bool skipped) {
  LogInfo(LoadMessage(skipped ? kMsgSkipping : kMsgExtracting), name);
  return RunState == RunStateValue::Running;
}

void LogVolumeStart(const char* path) {
  LogInfo(LoadMessage(kMsgExtractingFrom), FileNameOf(path));
}

ExtractCallbacks& CurrentCallbacks() {
  return *current;
}

ExtractCallbacks* SetCallbacks(ExtractCallbacks* callbacks) {
  ExtractCallbacks* previous = current == &defaultCallbacks ? nullptr : current;
  current = callbacks != nullptr ? callbacks : &defaultCallbacks;
  return previous;
}

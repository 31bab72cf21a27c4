// The plain defaults of the extraction callbacks and the process-wide slot.
#include "archive/extract_callbacks.hpp"

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/exit_code.hpp"
#include "platform/path_names.hpp"

namespace {

ExtractCallbacks defaultCallbacks;  // the plain defaults
// This is never null; it points at the defaults until SetCallbacks installs others.
ExtractCallbacks* current = &defaultCallbacks;

}  // namespace

bool LogFileStart(const char* name, bool skipped) {
  LogInfo(LoadMessage(skipped ? MsgSkipping : MsgExtracting), name);
  // The result is true only while the run is still in the Running state.
  return RunState == RunStateValue::Running;
}

void LogVolumeStart(const char* path) {
  LogInfo(LoadMessage(MsgExtractingFrom), NamePart(path));
}

ExtractCallbacks& CurrentCallbacks() {
  return *current;
}

ExtractCallbacks* SetCallbacks(ExtractCallbacks* callbacks) {
  // The previous value is null when the defaults were in effect, so passing it back to
  // SetCallbacks restores them.
  ExtractCallbacks* previous = current == &defaultCallbacks ? nullptr : current;
  current = callbacks != nullptr ? callbacks : &defaultCallbacks;
  return previous;
}

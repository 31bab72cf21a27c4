// The periodic cancel check that archive reading and the data pipe call
// between blocks. After the first 100 ms every call pumps one window message.
#include "platform/error_reporter.hpp"
#include "platform/host.hpp"

namespace {
bool started = false;
uint32_t firstTick = 0;
}  // namespace

void PollCancel() {
  Host& host = CurrentHost();
  uint32_t now = host.TickCount();
  if (!started) {
    started = true;
    firstTick = now;
  }
  if (now - firstTick <= 100) return;
  if (RunState != RunStateValue::Running) {
    ErrorReporter::SetCode(ExitCode::UserBreak);
    ErrorReporter::Stop(ExitCode::UserBreak);
  }
  host.PumpOneMessage();
}

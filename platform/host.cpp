// The process-wide host: the console host of the platform until another is
// installed.
#include "platform/host.hpp"

// The platform's console host (platform/win32, platform/posix).
Host& ConsoleHost();

namespace {
Host* installed = nullptr;
}  // namespace

Host& CurrentHost() {
  return installed != nullptr ? *installed : ConsoleHost();
}

Host* SetHost(Host* host) {
  Host* previous = installed;
  installed = host;
  return previous;
}

void EndProcessWith(int code) {
  CurrentHost().EndProcess(code);
  PlatformExit(code);
}

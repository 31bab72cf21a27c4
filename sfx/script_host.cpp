// The process-wide script host.
#include "sfx/script_host.hpp"

namespace {

// Stays nullptr until SetScriptHost installs a host; CurrentScriptHost then falls back to
// DefaultScriptHost.
ScriptHost* currentHost = nullptr;

}  // namespace

ScriptHost& CurrentScriptHost() {
  return currentHost != nullptr ? *currentHost : DefaultScriptHost();
}

ScriptHost* SetScriptHost(ScriptHost* host) {
  ScriptHost* previous = currentHost;
  currentHost = host;
  return previous;
}

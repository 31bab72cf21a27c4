// The terminal host of zof.
#include "cli/cli_host.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "cli/cli_text.hpp"

CliHost::CliHost() {
  previous_ = SetHost(this);
}

CliHost::~CliHost() {
  SetHost(previous_);
}

void CliHost::AppendLine(const char* line, bool isError) {
  if (quiet_ && !isError) return;
  // Lines carry entry names: whatever they hold is shown, never obeyed; their
  // separators as the system writes them (the texts have no backslash of
  // their own).
  const std::string printable = Printable(ShownName(line));
  const char* text = printable.c_str();
  if (isError) {
    // What went to stdout before comes first (one flush per line would cost
    // a system call for every entry extracted).
    std::fflush(stdout);
    if (context_.empty()) {
      std::fprintf(stderr, "zof: %s\n", text);
    } else {
      std::fprintf(stderr, "zof: %s: %s\n", Printable(context_).c_str(), text);
    }
  } else {
    std::fprintf(stdout, "%s\n", text);
  }
}

MessageBoxAnswer CliHost::ShowMessageBox(const char* text, const char* caption,
                                         MessageBoxKind kind) {
  std::fflush(stdout);
  std::fprintf(stderr, "zof: %s: %s\n", Printable(caption).c_str(), Printable(text).c_str());
  return kind == MessageBoxKind::Ok || kind == MessageBoxKind::OkError ? MessageBoxAnswer::Ok
                                                                       : MessageBoxAnswer::Cancel;
}

void CliHost::EndProcess(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

void CliHost::SetEnvironment(const char*, const char*) {}

uint32_t CliHost::TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CliHost& TheCliHost() {
  static CliHost host;
  return host;
}

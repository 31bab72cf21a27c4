// The terminal host of zof: error lines go to stderr as "zof: FILE: text"
// (FILE being the archive or file the command works on), other lines to stdout.
#pragma once
#include <string>

#include "platform/host.hpp"

class CliHost : public Host {
 public:
  CliHost();
  ~CliHost() override;

  // The file that error lines are about ("" for none).
  void SetContext(const std::string& file) { context_ = file; }
  // -q: error lines only.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  bool Quiet() const { return quiet_; }

  void AppendLine(const char* text, bool isError) override;
  void PumpOneMessage() override {}
  MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                  MessageBoxKind kind) override;
  void FinalWait() override {}
  [[noreturn]] void EndProcess(int code) override;
  void SetEnvironment(const char* name, const char* value) override;
  uint32_t TickCount() override;

 private:
  std::string context_;
  bool quiet_ = false;
  Host* previous_;
};

// The host installed by main.
CliHost& TheCliHost();

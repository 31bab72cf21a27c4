// The module's window operations: the information window in the start dialog,
// message boxes owned by it, the final wait of a fatal stop.
#pragma once
#include "platform/host.hpp"

class DialogHost final : public Host {
 public:
  void AppendLine(const char* text, bool isError) override;
  void PumpOneMessage() override;
  MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                  MessageBoxKind kind) override;
  void FinalWait() override;
  [[noreturn]] void EndProcess(int code) override;
  void SetEnvironment(const char* name, const char* value) override;
  uint32_t TickCount() override;
  void WaitForProcess(ProcessHandle process) override;

 private:
  // Shows the dialog with "Close" and pumps messages until it is closed.
  void WaitForClose();
};

// The prompt windows of builds without dialogs: every question is cancelled,
// the licence is accepted. Tests install their own.
#include "platform/strings.hpp"
#include "sfx/prompt_windows.hpp"

namespace {

// No window counts as shown, so header password questions get no owner.
class IdlePromptWindows final : public PromptWindows {
 public:
  bool IsWindowShown(void*) override { return false; }
  char ThousandsSeparator() override { return ','; }
  void FormatDate(const TimeStamp& time, char* buffer, size_t size) override {
    // Zero-padded year, month and day, with no locale involved.
    FormatText(buffer, size, "%04u-%02u-%02u", time.Year, time.Month, time.Day);
  }
  void FormatTime(const TimeStamp& time, char* buffer, size_t size) override {
    FormatText(buffer, size, "%02u:%02u", time.Hour, time.Minute);
  }
  // Cancel makes AskOverwriteDialog request cancellation of the run and return 'C'.
  ReplaceAnswer AskReplace(void*, const ReplaceTexts&) override { return ReplaceAnswer::Cancel; }
  bool AskRename(void*, const char*, char*, size_t) override { return false; }
  // A refused password request clears the caller's buffer and cancels the run.
  bool AskPassword(void*, const char*, char*, size_t) override { return false; }
  bool AskNextVolume(void*, const char*, char*, size_t) override { return false; }
  bool AskLicense(void*) override { return true; }
};

}  // namespace

// A function-local static: one instance, built on first use.
PromptWindows& DefaultPromptWindows() {
  static IdlePromptWindows windows;
  return windows;
}

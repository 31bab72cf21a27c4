// Setup programs on Win32: the shell starts them, the start dialog is hidden
// while the module waits.
#include <windows.h>

#include "sfx/setup_program.hpp"
// After windows.h:
#include <shellapi.h>

#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/host.hpp"
#include "sfx/setup_launcher.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog_state.hpp"

namespace {

class ShellSetupLauncher final : public SetupLauncher {
 public:
  bool FileExists(const char* name) override { return ::FileExists(name, nullptr); }
  void FullPathName(const char* name, char* path) override { ::FullPathName(name, path); }
  bool Start(const char* program, const char* parameters, const char* verb, bool showErrors,
             ProcessHandle* process) override {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOCLOSEPROCESS asks for the process handle, which CloseProcess must close later.
    // SEE_MASK_FLAG_DDEWAIT lets DDE conversations finish before the call returns. Without
    // showErrors, the shell shows no error boxes.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT;
    if (!showErrors) info.fMask |= SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = program;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    *process = 0;
    // On failure the handle stays 0. On success it can still be null when the shell started no new
    // process.
    if (!ShellExecuteExA(&info)) return false;
    *process = reinterpret_cast<ProcessHandle>(info.hProcess);
    return true;
  }
  bool HideDialog() override {
    HWND dialog = static_cast<HWND>(MainDialog);
    // Returns whether the dialog was hidden, so the caller shows it again only in that case.
    if (dialog == nullptr || !IsWindowVisible(dialog)) return false;
    ShowWindow(dialog, SW_HIDE);
    return true;
  }
  void ShowDialog() override {
    HWND dialog = static_cast<HWND>(MainDialog);
    if (dialog != nullptr) ShowWindow(dialog, SW_SHOW);
  }
  void WaitUntilIdle(ProcessHandle process, uint32_t milliseconds) override {
    WaitForInputIdle(reinterpret_cast<HANDLE>(process), milliseconds);
  }
  // The host does the waiting.
  void WaitForEnd(ProcessHandle process) override { CurrentHost().WaitForProcess(process); }
  void CloseProcess(ProcessHandle process) override {
    CloseHandle(reinterpret_cast<HANDLE>(process));
  }
  void Pause(uint32_t milliseconds) override { Sleep(milliseconds); }
};

}  // namespace

void RunSetupProgram(const char* commandLine, bool isPresetup) {
  ShellSetupLauncher launcher;
  // A fresh launcher is built for each run; temp-folder use and extra parameters come from the
  // module options.
  LaunchSetupProgram(launcher, commandLine, isPresetup, Options.UseTempFolder, Options.SetupParams);
}

// Shows that the module's start-up publishes "sfxcmd" and "sfxname" to the
// programs it starts: runs the start-up steps with the module's window
// operations, then starts itself with --child, which prints both variables.
// The exit code is the child's. With --messages it prints message texts as
// loaded from its string resources (it carries the module's resources).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/error_reporter.hpp"
#include "platform/host.hpp"
#include "sfx/sfx_main.hpp"
#include "sfx/win32/dialog_host_win32.hpp"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
    char command[2048] = {};
    char name[1024] = {};
    if (GetEnvironmentVariableA("sfxcmd", command, sizeof(command)) == 0) return 3;
    if (GetEnvironmentVariableA("sfxname", name, sizeof(name)) == 0) return 4;
    std::printf("sfxcmd=%s\nsfxname=%s\n", command, name);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--messages") == 0) {
    for (int id : {104, 127, 155, 835}) std::printf("%d=[%s]\n", id, LoadMessage(id));
    return 0;
  }
  static DialogHost host;
  SetHost(&host);
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self));
  PublishStartup(GetCommandLineA(), self);

  char childLine[MAX_PATH + 16];
  std::snprintf(childLine, sizeof(childLine), "\"%s\" --child", self);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(self, childLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 5;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 6;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// A stand-in for an installer's setup program: appends what it was started
// with to the file named by the variable ZOF_RECORD, one "key=value" line each:
// its own name, the command line's parameters (after the program name), the
// working folder, and the "sfxcmd" and "sfxname" variables it inherited.
//   --sleep MS      wait before the last line ("end=<name>"), so that a test
//                   sees whether the module waited
//   --exists NAME   also record whether NAME exists in the working folder
//   --load DLL      load a library by its bare name first (a control for the
//                   library planting test: the planted copy must be found)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The command line after the program name (quoted or not).
const char* Parameters(const char* line) {
  bool quoted = false;
  for (; *line != 0; line++) {
    if (*line == '"') quoted = !quoted;
    if (*line == ' ' && !quoted) return line + 1;
  }
  return line;
}

void Variable(FILE* out, const char* name) {
  char value[2048];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  if (length == 0 || length >= sizeof(value)) std::strcpy(value, "<none>");
  std::fprintf(out, "%s=%s\n", name, value);
}

}  // namespace

int main(int argc, char** argv) {
  char record[1024];
  DWORD length = GetEnvironmentVariableA("ZOF_RECORD", record, sizeof(record));
  if (length == 0 || length >= sizeof(record)) return 2;
  char self[1024];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  const char* name = std::strrchr(self, '\\') != nullptr ? std::strrchr(self, '\\') + 1 : self;
  char folder[1024];
  GetCurrentDirectoryA(sizeof(folder), folder);

  int sleep = 0;
  for (int i = 1; i + 1 < argc; i++) {
    if (std::strcmp(argv[i], "--sleep") == 0) sleep = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--load") == 0) LoadLibraryA(argv[i + 1]);
  }

  FILE* out = std::fopen(record, "a");
  if (out == nullptr) return 3;
  std::fprintf(out, "program=%s\n", name);
  std::fprintf(out, "parameters=[%s]\n", Parameters(GetCommandLineA()));
  std::fprintf(out, "folder=%s\n", folder);
  Variable(out, "sfxcmd");
  Variable(out, "sfxname");
  for (int i = 1; i + 1 < argc; i++) {
    if (std::strcmp(argv[i], "--exists") == 0) {
      std::fprintf(out, "exists %s=%d\n", argv[i + 1],
                   GetFileAttributesA(argv[i + 1]) != INVALID_FILE_ATTRIBUTES ? 1 : 0);
    }
  }
  std::fclose(out);
  if (sleep > 0) Sleep(static_cast<DWORD>(sleep));
  out = std::fopen(record, "a");
  if (out == nullptr) return 3;
  std::fprintf(out, "end=%s\n", name);
  std::fclose(out);
  return 0;
}

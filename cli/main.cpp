// zof: creates, lists, tests and extracts archives. The commands are rows of
// the table in command_table.cpp; the work itself is done by the libraries.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/add_command.hpp"
#include "cli/cli_host.hpp"
#include "cli/command_options.hpp"
#include "cli/command_table.hpp"
#include "platform/code_pages.hpp"
#include "platform/exit_code.hpp"
#include "platform/interrupt.hpp"

namespace {

// Prints the one-line summary of every table row, then each row's full usage, the shared switches,
// the examples and the exit codes. main sends it to stderr when no command is given and to stdout
// when help is asked for.
void PrintHelp(FILE* out) {
  std::fprintf(out,
               "zof - create and extract Zof archives and self-extracting installers\n"
               "\n"
               "usage: zof COMMAND [OPTIONS] ARCHIVE [...]\n"
               "\n"
               "commands:\n");
  for (const CliCommand& command : Commands()) {
    std::fprintf(out, "  %-13s %s\n", command.Name, command.Summary);
  }
  std::fprintf(out, "\n");
  for (const CliCommand& command : Commands()) std::fprintf(out, "%s\n\n", command.Usage);
  std::fprintf(out, "switches of every command (the password ones for a, l, t and x):\n%s\n\n",
               kCommonSwitchesUsage);
  std::fprintf(out,
               "examples:\n"
               "  zof a backup.zof docs notes.txt      pack a folder and a file\n"
               "  zof a -z script.txt --sfx setup.exe -C build app\n"
               "                                       make an installer of build/app\n"
               "  zof l backup.zof                     see what is inside\n"
               "  zof x -o restore backup.zof          unpack into the folder restore\n"
               "  zof a -x '*.o' - src | ssh host zof x -C dest -\n"
               "                                       copy a tree without object files\n"
               "\n"
               "exit codes: 0 success, 1 warning, 2 fatal error, 3 CRC error, 5 write error,\n"
               "6 open error, 8 out of memory, 9 create error, 255 cancelled.\n");
}

}  // namespace

int main(int argc, char** argv) {
  BuildLeadByteTable();
  // Ctrl-C and termination delete what is half written (archives under their
  // temporary names, extracted files) and end with the user-break code.
  DeleteUnfinishedFilesOnInterrupt();
  // argc can be 0, in which case argv[0] is not read and ProgramPath stays as it was.
  if (argc > 0) ProgramPath = argv[0];
  // Called once here so that the host exists before any command runs.
  TheCliHost();
  // The program name is dropped, so args[0] is the command name.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintHelp(stderr);
    return static_cast<int>(ExitCode::FatalError);
  }
  const std::string& name = args[0];
  // Help and version are recognised only in the command position here; after a command they are
  // handled in the loop below.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp(stdout);
    return static_cast<int>(ExitCode::Success);
  }
  if (name == "--version") {
    std::printf("%s\n", VersionText());
    return static_cast<int>(ExitCode::Success);
  }
  const CliCommand* command = FindCommand(name);
  if (command == nullptr) {
    std::fprintf(stderr, "zof: unknown command '%s' (try 'zof --help')\n", name.c_str());
    return static_cast<int>(ExitCode::FatalError);
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // After the command name, --help or -h prints that command's usage, and --version prints the
  // version, without running the command. The scan stops at "--": "zof x -- --help" runs x with
  // "--" and "--help" as its arguments.
  for (const std::string& arg : rest) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::printf("%s\n\nswitches of every command:\n%s\n", command->Usage, kCommonSwitchesUsage);
      return static_cast<int>(ExitCode::Success);
    }
    if (arg == "--version") {
      std::printf("%s\n", VersionText());
      return static_cast<int>(ExitCode::Success);
    }
  }
  // Arguments are passed to the command without the command name.
  int code = command->Run(rest);
  std::fflush(stdout);
  return code;
}

// zof x / zof t: the module's extraction run with terminal callbacks.
//
//   zof x [-o DIR] [-y|-n] [--keep-setid] [-p PASSWORD] ARCHIVE [MASK...]
//   zof t [-p PASSWORD] ARCHIVE [MASK...]
#include "cli/extract_command.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "cli/cli_host.hpp"
#include "cli/console_callbacks.hpp"
#include "extract/extract_job.hpp"
#include "extract/extract_options.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_node.hpp"
#include "platform/strings.hpp"

namespace {

constexpr int kMsgUnknownFormat = 120;

int UsageError(const char* command, const char* text) {
  fprintf(stderr, "zof %s: %s\n", command, text);
  fprintf(stderr,
          "usage: zof x [-o DIR] [-y|-n] [--keep-setid] [-p PASSWORD] ARCHIVE [MASK...]\n"
          "       zof t [-p PASSWORD] ARCHIVE [MASK...]\n");
  return static_cast<int>(ExitCode::FatalError);
}

// Archived names use '\' between folders; masks may be typed with '/'.
std::string MaskFromArgument(const std::string& argument) {
  std::string mask = argument;
  for (char& c : mask) {
    if (c == '/') c = '\\';
  }
  return mask;
}

bool FitsPath(const std::string& text) {
  return text.size() < kMaxPath - 1;
}

}  // namespace

int RunExtractCommand(bool testOnly, const std::vector<std::string>& args) {
  const char* command = testOnly ? "t" : "x";
  std::string outputDir;
  std::string password;
  ReplaceMode mode = ReplaceMode::Ask;
  bool keepSetId = false;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      args.end());
      break;
    } else if (arg == "-o" && !testOnly) {
      if (i + 1 >= args.size()) return UsageError(command, "-o needs a folder");
      outputDir = args[++i];
    } else if (arg == "-y" && !testOnly) {
      mode = ReplaceMode::ReplaceAll;
    } else if (arg == "-n" && !testOnly) {
      mode = ReplaceMode::KeepAll;
    } else if (arg == "--keep-setid" && !testOnly) {
      keepSetId = true;
    } else if (arg == "-p") {
      if (i + 1 >= args.size()) return UsageError(command, "-p needs a password");
      password = args[++i];
    } else if (arg.compare(0, 2, "-p") == 0) {
      password = arg.substr(2);
    } else {
      return UsageError(command, ("unknown switch " + arg).c_str());
    }
  }
  if (operands.empty()) return UsageError(command, "no archive given");
  if (password.size() >= kPasswordBufferSize) {
    return UsageError(command, "the password is longer than 127 characters");
  }
  const std::string archivePath = operands[0];
  if (!FitsPath(archivePath) || !FitsPath(outputDir)) {
    return UsageError(command, "a path is longer than 1022 characters");
  }

  ExtractOptions options;
  SetRunOptions(options, archivePath.c_str());
  options.CommandLetter = testOnly ? 'T' : 'X';
  // Entries made on Unix get their permission bits and links back where the
  // system has them; set-user-ID and set-group-ID bits only when asked for.
  options.RestoreUnixMetadata = kHasUnixMetadata;
  options.RestoreSetIdBits = keepSetId;
  if (operands.size() > 1) {
    options.FileMasks.Clear();
    for (size_t i = 1; i < operands.size(); ++i) {
      if (!FitsPath(operands[i])) return UsageError(command, "a mask is too long");
      options.FileMasks.Add(MaskFromArgument(operands[i]).c_str());
    }
  }
  CopyBounded(options.Password, password.c_str(), kPasswordBufferSize);

  // As the module does, the run works in the destination folder: names (also a
  // name typed at the rename question) are relative to it.
  std::error_code error;
  std::string archiveAbsolute = std::filesystem::absolute(archivePath, error).string();
  if (error || !FitsPath(archiveAbsolute)) archiveAbsolute = archivePath;
  options.ArchiveNames.Clear();
  options.ArchiveNames.Add(archiveAbsolute.c_str());
  if (!outputDir.empty()) {
    std::filesystem::create_directories(outputDir, error);
    if (!error) std::filesystem::current_path(outputDir, error);
    if (error) {
      fprintf(stderr, "zof %s: cannot use the folder %s: %s\n", command, outputDir.c_str(),
              error.message().c_str());
      return static_cast<int>(ExitCode::CreateError);
    }
  }
  TheCliHost().SetContext(archivePath);

  ConsoleCallbacks callbacks(mode, password, stdin, stderr);
  callbacks.SetTesting(testOnly);
  ExtractCallbacks* previous = SetCallbacks(&callbacks);

  // The run stops silently at a file that is not an archive (the module has
  // nothing to say then); here the user gets the reason. With encrypted
  // headers the probe reads one, so a password asked for here is kept in the
  // options for the run.
  bool headerPasswordFailed = false;
  {
    ArchiveReader probe(options.Password);
    if (probe.Open(archiveAbsolute.c_str(), nullptr)) {
      if (!probe.CheckArchive(true)) {
        if (probe.IsOpen()) LogError("%s", LoadMessage(kMsgUnknownFormat));
      } else {
        // A wrong password for encrypted headers closed the archive; the
        // message is out and there is nothing to list or extract.
        headerPasswordFailed = !probe.IsOpen();
      }
    }
  }
  if (!headerPasswordFailed) RunExtraction(options);
  callbacks.EndProgress();
  SetCallbacks(previous);
  std::fill(password.begin(), password.end(), '\0');
  return static_cast<int>(ErrorReporter::StoredCode);
}

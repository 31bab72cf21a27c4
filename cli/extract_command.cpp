// zof x / zof t: the module's extraction run with terminal callbacks.
//
//   zof x [-o DIR|-C DIR] [-y|-n] [--keep-setid] [-q|-v] [PASSWORD] ARCHIVE|- [MASK...]
//   zof t [-q|-v] [PASSWORD] ARCHIVE|- [MASK...]
// PASSWORD: -pPASSWORD, -p (asked for) or --password-file FILE.
#include "cli/extract_command.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "cli/cli_host.hpp"
#include "cli/cli_text.hpp"
#include "cli/command_options.hpp"
#include "cli/console_callbacks.hpp"
#include "cli/entry_masks.hpp"
#include "cli/stdin_archive.hpp"
#include "extract/extract_job.hpp"
#include "extract/extract_options.hpp"
#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_node.hpp"
#include "platform/strings.hpp"

namespace {

int UsageError(const char* command, const std::string& text) {
  fprintf(stderr, "zof %s: %s\n", command, text.c_str());
  fprintf(stderr,
          "usage: zof x [-o DIR|-C DIR] [-y|-n] [--keep-setid] [-q|-v] [-pPASSWORD|-p|\n"
          "             --password-file FILE] ARCHIVE|- [MASK...]\n"
          "       zof t [-q|-v] [-pPASSWORD|-p|--password-file FILE] ARCHIVE|- [MASK...]\n");
  return static_cast<int>(ExitCode::FatalError);
}

bool FitsPath(const std::string& text) {
  return text.size() < kMaxPath - 1;
}

struct ExtractSwitches {
  std::string outputDir;  // -o
  ReplaceMode mode = ReplaceMode::Ask;
  bool keepSetId = false;
};

// The switches of zof x besides the shared ones; zof t has none.
int ParseOwnSwitch(bool testOnly, const std::string& arg, const std::string* next,
                   std::string& error, ExtractSwitches& switches) {
  if (testOnly) return 0;
  if (arg == "-o") {
    if (next == nullptr || next->empty()) {
      error = "-o needs a folder";
      return -1;
    }
    switches.outputDir = *next;
    return 2;
  }
  if (arg == "-y" || arg == "-n") {
    switches.mode = arg == "-y" ? ReplaceMode::ReplaceAll : ReplaceMode::KeepAll;
    return 1;
  }
  if (arg == "--keep-setid") {
    switches.keepSetId = true;
    return 1;
  }
  return 0;
}

// Installs callbacks and puts the previous ones back.
class ScopedCallbacks {
 public:
  explicit ScopedCallbacks(ExtractCallbacks* callbacks) : previous_(SetCallbacks(callbacks)) {}
  ~ScopedCallbacks() { SetCallbacks(previous_); }

 private:
  ExtractCallbacks* previous_;
};

}  // namespace

int RunExtractCommand(bool testOnly, const std::vector<std::string>& args) {
  const char* command = testOnly ? "t" : "x";
  const std::string prefix = std::string("zof ") + command;
  ExtractSwitches switches;
  CommandOptions common;
  std::string error;
  auto own = [&](const std::string& arg, const std::string* next, std::string& text) {
    return ParseOwnSwitch(testOnly, arg, next, text, switches);
  };
  // zof x: -C DIR is the destination, as -o DIR is.
  if (!ParseCommandOptions(args, kSwitchPassword | (testOnly ? 0u : kSwitchDirectory), own, common,
                           error)) {
    return UsageError(command, error);
  }
  if (common.DirectoryGiven) switches.outputDir = common.LastDirectory;
  if (common.Operands.empty()) return UsageError(command, "no archive given");
  const std::string archiveArgument = common.Operands[0].Text;
  const bool fromStdin = archiveArgument == "-";
  if (!FitsPath(archiveArgument) || !FitsPath(switches.outputDir)) {
    return UsageError(command, "a path is longer than 1022 characters");
  }
  EntryMasks masks;
  for (size_t i = 1; i < common.Operands.size(); ++i) {
    if (!masks.Add(common.Operands[i].Text)) return UsageError(command, "a mask is too long");
  }

  ErrorReporter::Reset();
  TheCliHost().SetQuiet(common.Quiet());
  const ExitCode passwordCode =
      ResolvePassword(common.Password, PasswordUse::Read, fromStdin, error);
  if (passwordCode != ExitCode::Success) {
    fprintf(stderr, "%s: %s\n", prefix.c_str(), error.c_str());
    return static_cast<int>(passwordCode);
  }
  StdinArchive spool;
  if (fromStdin && !spool.Spool(error)) {
    fprintf(stderr, "%s: %s\n", prefix.c_str(), error.c_str());
    return static_cast<int>(ExitCode::OpenError);
  }
  const std::string archivePath = fromStdin ? spool.Path() : archiveArgument;

  ExtractOptions options;
  SetRunOptions(options, archivePath.c_str());
  options.CommandLetter = testOnly ? 'T' : 'X';
  options.MasksMatchCase = kMasksMatchCase;
  // Entries made on Unix get their permission bits and links back where the
  // system has them; set-user-ID and set-group-ID bits only when asked for.
  options.RestoreUnixMetadata = kHasUnixMetadata;
  options.RestoreSetIdBits = switches.keepSetId;
  if (!masks.Empty()) {
    options.FileMasks.Clear();
    for (const std::string& mask : masks.Masks()) options.FileMasks.Add(mask.c_str());
  }
  CopyBounded(options.Password, common.Password.Value, kPasswordBufferSize);

  // As the module does, the run works in the destination folder: names (also a
  // name typed at the rename question) are relative to it.
  std::error_code failure;
  std::string archiveAbsolute = std::filesystem::absolute(archivePath, failure).string();
  if (failure || !FitsPath(archiveAbsolute)) archiveAbsolute = archivePath;
  options.ArchiveNames.Clear();
  options.ArchiveNames.Add(archiveAbsolute.c_str());
  if (!switches.outputDir.empty()) {
    std::filesystem::create_directories(switches.outputDir, failure);
    if (!failure) std::filesystem::current_path(switches.outputDir, failure);
    if (failure) {
      fprintf(stderr, "%s: cannot use the folder %s: %s\n", prefix.c_str(),
              Printable(switches.outputDir).c_str(), failure.message().c_str());
      return static_cast<int>(ExitCode::CreateError);
    }
  }
  TheCliHost().SetContext(fromStdin ? kStdinName : archiveArgument);

  // Questions are answered on stdin, unless it carries the archive.
  ConsoleCallbacks callbacks(switches.mode, common.Password.Value, fromStdin ? nullptr : stdin,
                             stderr);
  callbacks.SetTesting(testOnly);
  callbacks.SetQuiet(common.Quiet());
  callbacks.SetMasks(&masks);
  ScopedCallbacks scoped(&callbacks);

  // The run stops silently at a file that is not an archive (the module has
  // nothing to say then); here the user gets the reason. With encrypted
  // headers the probe reads one, so a password asked for here is kept in the
  // options for the run.
  bool headerPasswordFailed = false;
  {
    ArchiveReader probe(options.Password);
    if (probe.Open(archiveAbsolute.c_str(), nullptr)) {
      if (!probe.CheckArchive(true)) {
        if (probe.IsOpen()) LogError("%s", LoadMessage(MsgUnknownFormat));
      } else {
        // A wrong password for encrypted headers closed the archive; the
        // message is out and there is nothing to list or extract.
        headerPasswordFailed = !probe.IsOpen();
      }
    }
  }
  if (!headerPasswordFailed) RunExtraction(options);
  callbacks.EndProgress();
  const RunTally tally = callbacks.Tally();
  std::fflush(stdout);
  int code = static_cast<int>(ErrorReporter::StoredCode);
  if (masks.ReportUnmatched(prefix.c_str()) && code == 0)
    code = static_cast<int>(ExitCode::Warning);
  // zof t always ends with the count (zof x with -v); -q leaves it out.
  if (!common.Quiet() && (testOnly || common.Verbose())) {
    printf("%llu %s %s, %llu %s\n", static_cast<unsigned long long>(tally.Entries),
           tally.Entries == 1 ? "entry" : "entries", testOnly ? "tested" : "extracted",
           static_cast<unsigned long long>(tally.Errors), tally.Errors == 1 ? "error" : "errors");
  }
  return code;
}

// zof l: the comment, then one line per entry (or per entry that a mask
// selects); with -q the names alone, with -v the checksum, host and mode too.
#include "cli/list_command.hpp"

#include <algorithm>
#include <cstdio>

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "cli/cli_host.hpp"
#include "cli/cli_text.hpp"
#include "cli/command_options.hpp"
#include "cli/console_callbacks.hpp"
#include "cli/entry_masks.hpp"
#include "cli/stdin_archive.hpp"
#include "platform/error_reporter.hpp"

namespace {

// Installs callbacks for the listing and puts the previous ones back.
class ScopedCallbacks {
 public:
  // Swaps the callbacks in and keeps the old ones. The destructor restores them on every return
  // path of RunListCommand.
  explicit ScopedCallbacks(ExtractCallbacks* callbacks) : previous_(SetCallbacks(callbacks)) {}
  ~ScopedCallbacks() { SetCallbacks(previous_); }

 private:
  ExtractCallbacks* previous_;
};

int Usage(const std::string& text) {
  std::fprintf(stderr,
               "zof l: %s\nusage: zof l [-q|-v] [-pPASSWORD|-p|--password-file FILE] ARCHIVE|- "
               "[MASK...]\n",
               text.c_str());
  return static_cast<int>(ExitCode::FatalError);
}

// kMethodStored gives "stored", and kMethodFastest through kMethodBest give "m" plus the level:
// kMethodStored + 5 gives "m5". Any other code is shown as "?" with two hex digits, such as "?3A",
// which fits the 8-byte buffer.
std::string MethodName(uint8_t method) {
  if (method == kMethodStored) return "stored";
  if (method >= kMethodFastest && method <= kMethodBest) {
    return "m" + std::to_string(method - kMethodStored);
  }
  char text[8];
  std::snprintf(text, sizeof(text), "?%02X", method);
  return text;
}

// Five characters: D or '.', then R, H, S and A from the attribute bits 0x01, 0x02, 0x04 and 0x20.
// For example, 0x21 on a file gives ".R..A". It is called after NormalizeAttributes.
std::string AttributeText(const ArchiveReader& reader) {
  uint32_t a = reader.File.Attributes;
  std::string text = reader.IsDirectory() ? "D" : ".";
  text += (a & 0x01) ? 'R' : '.';
  text += (a & 0x02) ? 'H' : '.';
  text += (a & 0x04) ? 'S' : '.';
  text += (a & 0x20) ? 'A' : '.';
  return text;
}

const char* HostName(uint8_t host) {
  switch (host) {
    case kHostDos:
      return "DOS";
    case kHostWin32:
      return "Win";
    case kHostUnix:
      return "Unix";
    default:
      return "?";
  }
}

// The worst code that ErrorReporter has stored during the run.
int ExitValue() {
  return static_cast<int>(ErrorReporter::StoredCode);
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(args, kSwitchPassword, nullptr, options, error)) return Usage(error);
  if (options.Operands.empty()) return Usage("no archive given");
  const std::string archive = options.Operands[0].Text;
  // Names of kMaxPath characters or more are refused before any file is touched.
  if (archive.size() >= kMaxPath) return Usage("the archive name is too long");
  EntryMasks masks;
  for (size_t i = 1; i < options.Operands.size(); ++i) {
    if (!masks.Add(options.Operands[i].Text)) return Usage("a mask is too long");
  }

  ErrorReporter::Reset();
  TheCliHost().SetQuiet(options.Quiet());
  StdinArchive spool;
  const bool fromStdin = archive == "-";
  const ExitCode passwordCode =
      ResolvePassword(options.Password, PasswordUse::Read, fromStdin, error);
  if (passwordCode != ExitCode::Success) {
    std::fprintf(stderr, "zof l: %s\n", error.c_str());
    return static_cast<int>(passwordCode);
  }
  if (fromStdin && !spool.Spool(error)) {
    std::fprintf(stderr, "zof l: %s\n", error.c_str());
    return static_cast<int>(ExitCode::OpenError);
  }
  const std::string path = fromStdin ? spool.Path() : archive;
  TheCliHost().SetContext(fromStdin ? kStdinName : archive);
  // Encrypted headers: the password given, else asked on the terminal.
  ConsoleCallbacks callbacks(ReplaceMode::KeepAll, options.Password.Value,
                             fromStdin ? nullptr : stdin, stderr);
  ScopedCallbacks scoped(&callbacks);
  ArchiveReader reader(options.Password.Value);
  // A missing file gives the open error. An existing file that did not open as an archive gives at
  // least the fatal error.
  if (!reader.OpenArchive(path.c_str(), nullptr)) {
    // Not there: the open error; there but no archive: a fatal error.
    if (!FileExists(path.c_str(), nullptr)) return static_cast<int>(ExitCode::OpenError);
    int code = ExitValue();
    // A stored 0 or warning is raised to fatal. A stronger code already stored, such as a CRC
    // error, is kept.
    if (code == 0 || code == static_cast<int>(ExitCode::Warning)) {
      code = static_cast<int>(ExitCode::FatalError);
    }
    return code;
  }

  // A wrong password for encrypted headers closed the archive: nothing to list.
  if (!reader.IsOpen()) return ExitValue();

  // -q: the names alone, one per line (for scripts).
  const bool namesOnly = options.Quiet();
  const bool verbose = options.Verbose();
  ByteArray comment;
  // -q leaves out the comment and the table header, keeping stdout to names only.
  if (!namesOnly && ReadComment(reader, comment)) {
    std::printf("Comment:\n");
    const std::string text =
        Printable(std::string(reinterpret_cast<const char*>(comment.Data()), comment.Size()), true);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (text.empty() || text.back() != '\n') std::printf("\n");
    std::printf("\n");
  }

  if (!namesOnly) {
    // The column widths here match the printf of each row below.
    std::printf("%-6s %14s %14s  %-19s  %-6s  ", "Attr", "Size", "Packed", "Modified", "Method");
    if (verbose) std::printf("%-8s  %-4s  %-6s  ", "CRC", "Host", "Mode");
    std::printf("Name\n");
  }
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t totalSize = 0;
  uint64_t totalPacked = 0;
  uint64_t earlierParts = 0;  // packed bytes of an entry's parts in earlier volumes
  // Each pass ends with SkipBlock, which moves the reader to the next header. The continue at the
  // volume switch bypasses that skip.
  while (reader.ReadBlock() > 0) {
    // Only an end header flagged EndNextVolume, whose next volume opens, lets the listing go on.
    // After the switch the reader seeks back to BlockStart, so the next ReadBlock starts at the
    // new volume's first block instead of skipping it.
    if (reader.CurrentType == kEndHeaderType) {
      // A volume set: go on with the first block of the next volume.
      if ((reader.End.BlockFlags & EndNextVolume) == 0 || !NextVolume(reader, nullptr, 'L')) break;
      reader.Seek(reader.BlockStart, SeekOrigin::Begin);
      continue;
    }
    // Only the packed size of a leading part is kept; no line is printed for it.
    if (reader.CurrentType == kFileHeaderType && reader.File.HasFlag(FileContinuesInNext)) {
      // An entry cut at a volume's end is listed once, at its last part.
      earlierParts += reader.File.FullPackedSize;
    } else if (reader.CurrentType == kFileHeaderType) {
      const uint8_t host = reader.File.HostSystem;
      // The raw Unix mode is taken before NormalizeAttributes, so the Mode column shows the value
      // as stored.
      const uint32_t unixMode = host == kHostUnix ? reader.File.Attributes : 0;
      reader.NormalizeAttributes();
      const FileHeader& f = reader.File;
      // The last part's packed size plus all earlier parts: parts of 40, 40 and 20 bytes list as
      // 100. The sum is reset here, before the mask test, so a skipped entry carries nothing into
      // the next one.
      const uint64_t packed = f.FullPackedSize + earlierParts;
      earlierParts = 0;
      const std::string name = DisplayName(f);
      if (!masks.Empty() && !masks.Match(name)) {
        reader.SkipBlock();
        continue;
      }
      const bool unknown = f.SizeUnknown();
      if (namesOnly) {
        std::printf("%s\n", Printable(name).c_str());
      } else {
        char size[24];
        // An unknown size shows as "?" and is left out of totalSize, while its packed bytes still
        // count.
        if (unknown) {
          std::snprintf(size, sizeof(size), "?");
        } else {
          std::snprintf(size, sizeof(size), "%llu",
                        static_cast<unsigned long long>(f.FullUnpackedSize));
        }
        std::printf("%-6s %14s %14llu  %04u-%02u-%02u %02u:%02u:%02u  %-6s  ",
                    AttributeText(reader).c_str(), size, static_cast<unsigned long long>(packed),
                    f.ModTime.Year, f.ModTime.Month, f.ModTime.Day, f.ModTime.Hour,
                    f.ModTime.Minute, f.ModTime.Second, MethodName(f.Method).c_str());
        if (verbose) {
          char mode[8] = "-";
          // The low 16 bits in six octal digits: 0100644 gives "100644". A mode of 0, as for
          // non-Unix hosts, shows as "-".
          if (unixMode != 0) std::snprintf(mode, sizeof(mode), "%06o", unixMode & 0xFFFFu);
          std::printf("%08X  %-4s  %-6s  ", static_cast<unsigned>(f.DataCrc), HostName(host), mode);
        }
        std::printf("%s%s\n", Printable(name).c_str(),
                    verbose && f.HasFlag(FileEncrypted) ? "  (encrypted)" : "");
      }
      // Folders are only counted; their sizes go into neither total.
      if (reader.IsDirectory()) {
        ++folders;
      } else {
        ++files;
        if (!unknown) totalSize += f.FullUnpackedSize;
        totalPacked += packed;
      }
    }
    reader.SkipBlock();
  }
  if (!namesOnly) {
    std::printf("%llu files, %llu folders, %llu bytes, %llu bytes packed\n",
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(folders),
                static_cast<unsigned long long>(totalSize),
                static_cast<unsigned long long>(totalPacked));
  }
  std::fflush(stdout);
  int code = ExitValue();
  // Masks that matched nothing raise a clean run to a warning but never lower a worse code.
  if (masks.ReportUnmatched("zof l") && code == 0) code = static_cast<int>(ExitCode::Warning);
  return code;
}

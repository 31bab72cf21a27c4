// zof l: the comment, then one line per entry.
#include "cli/list_command.hpp"

#include <algorithm>
#include <cstdio>

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "cli/cli_host.hpp"
#include "cli/cli_text.hpp"
#include "cli/console_callbacks.hpp"
#include "crypt/secure_wipe.hpp"
#include "platform/error_reporter.hpp"

namespace {

// The reader's password buffer, wiped when the listing ends.
struct PasswordBuffer {
  explicit PasswordBuffer(const std::string& password) { password.copy(bytes, sizeof(bytes) - 1); }
  ~PasswordBuffer() { SecureWipe(bytes, sizeof(bytes)); }
  char bytes[kPasswordBufferSize] = {};
};

// Installs callbacks for the listing and puts the previous ones back.
class ScopedCallbacks {
 public:
  explicit ScopedCallbacks(ExtractCallbacks* callbacks) : previous_(SetCallbacks(callbacks)) {}
  ~ScopedCallbacks() { SetCallbacks(previous_); }

 private:
  ExtractCallbacks* previous_;
};

int Usage(const char* text) {
  std::fprintf(stderr, "zof l: %s\nusage: zof l [-p PASSWORD] ARCHIVE\n", text);
  return static_cast<int>(ExitCode::FatalError);
}

std::string MethodName(uint8_t method) {
  if (method == kMethodStored) return "stored";
  if (method >= kMethodFastest && method <= kMethodBest) {
    return "m" + std::to_string(method - kMethodStored);
  }
  char text[8];
  std::snprintf(text, sizeof(text), "?%02X", method);
  return text;
}

std::string AttributeText(const ArchiveReader& reader) {
  uint32_t a = reader.File.Attributes;
  std::string text = reader.IsDirectory() ? "D" : ".";
  text += (a & 0x01) ? 'R' : '.';
  text += (a & 0x02) ? 'H' : '.';
  text += (a & 0x04) ? 'S' : '.';
  text += (a & 0x20) ? 'A' : '.';
  return text;
}

int ExitValue() {
  return static_cast<int>(ErrorReporter::StoredCode);
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args) {
  std::string archive;
  std::string password;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-p") {
      if (i + 1 >= args.size()) return Usage("-p needs a password");
      password = args[++i];
    } else if (args[i].size() > 2 && args[i].compare(0, 2, "-p") == 0) {
      password = args[i].substr(2);
    } else if (!args[i].empty() && args[i][0] == '-' && archive.empty()) {
      return Usage(("unknown option " + args[i]).c_str());
    } else if (archive.empty()) {
      archive = args[i];
    } else {
      return Usage("give exactly one archive");
    }
  }
  if (archive.empty()) return Usage("no archive given");
  if (password.size() >= kPasswordBufferSize) return Usage("the password is too long");
  if (archive.size() >= kMaxPath) return Usage("the archive name is too long");

  ErrorReporter::Reset();
  TheCliHost().SetContext(archive);
  // Encrypted headers: the password from -p, else asked on the terminal.
  ConsoleCallbacks callbacks(ReplaceMode::KeepAll, password, stdin, stderr);
  ScopedCallbacks scoped(&callbacks);
  PasswordBuffer passwordBuffer(password);
  std::fill(password.begin(), password.end(), '\0');
  ArchiveReader reader(passwordBuffer.bytes);
  if (!reader.OpenArchive(archive.c_str(), nullptr)) {
    // Not there: the open error; there but no archive: a fatal error.
    if (!FileExists(archive.c_str(), nullptr)) return static_cast<int>(ExitCode::OpenError);
    int code = ExitValue();
    if (code == 0 || code == static_cast<int>(ExitCode::Warning)) {
      code = static_cast<int>(ExitCode::FatalError);
    }
    return code;
  }

  // A wrong password for encrypted headers closed the archive: nothing to list.
  if (!reader.IsOpen()) return ExitValue();

  ByteArray comment;
  if (ReadComment(reader, comment)) {
    std::printf("Comment:\n");
    const std::string text =
        Printable(std::string(reinterpret_cast<const char*>(comment.Data()), comment.Size()), true);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (text.empty() || text.back() != '\n') std::printf("\n");
    std::printf("\n");
  }

  std::printf("%-6s %14s %14s  %-19s  %-6s  %s\n", "Attr", "Size", "Packed", "Modified", "Method",
              "Name");
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t totalSize = 0;
  uint64_t totalPacked = 0;
  uint64_t earlierParts = 0;  // packed bytes of an entry's parts in earlier volumes
  while (reader.ReadBlock() > 0) {
    if (reader.CurrentType == kEndHeaderType) {
      // A volume set: go on with the first block of the next volume.
      if ((reader.End.BlockFlags & EndNextVolume) == 0 || !NextVolume(reader, nullptr, 'L')) break;
      reader.Seek(reader.BlockStart, SeekOrigin::Begin);
      continue;
    }
    if (reader.CurrentType == kFileHeaderType && reader.File.HasFlag(FileContinuesInNext)) {
      // An entry cut at a volume's end is listed once, at its last part.
      earlierParts += reader.File.FullPackedSize;
    } else if (reader.CurrentType == kFileHeaderType) {
      reader.NormalizeAttributes();
      const FileHeader& f = reader.File;
      const uint64_t packed = f.FullPackedSize + earlierParts;
      earlierParts = 0;
      const bool unknown = f.SizeUnknown();
      char size[24];
      if (unknown) {
        std::snprintf(size, sizeof(size), "?");
      } else {
        std::snprintf(size, sizeof(size), "%llu",
                      static_cast<unsigned long long>(f.FullUnpackedSize));
      }
      std::printf("%-6s %14s %14llu  %04u-%02u-%02u %02u:%02u:%02u  %-6s  %s\n",
                  AttributeText(reader).c_str(), size, static_cast<unsigned long long>(packed),
                  f.ModTime.Year, f.ModTime.Month, f.ModTime.Day, f.ModTime.Hour, f.ModTime.Minute,
                  f.ModTime.Second, MethodName(f.Method).c_str(),
                  Printable(DisplayName(f)).c_str());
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
  std::printf("%llu files, %llu folders, %llu bytes, %llu bytes packed\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(folders),
              static_cast<unsigned long long>(totalSize),
              static_cast<unsigned long long>(totalPacked));
  return ExitValue();
}

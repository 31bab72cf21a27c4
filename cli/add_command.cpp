// zof a: walks the given files and folders and writes them with the archive
// writer. Names are stored relative (no leading '/', drive or '..' parts) with
// '\' between folders. Entries are written in name order with times clamped
// to SOURCE_DATE_EPOCH when it is set, so the same tree gives the same archive.
#include "cli/add_command.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "cli/cli_host.hpp"
#include "cli/cli_text.hpp"
#include "cli/command_options.hpp"
#include "cli/entry_masks.hpp"
#include "cli/existing_archive.hpp"
#include "cli/progress_line.hpp"
#include "cli/terminal.hpp"
#include "crypt/secure_wipe.hpp"
#include "pack/archive_update.hpp"
#include "pack/archive_writer.hpp"
#include "pack/entry_pack_pool.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "pack/module_branding.hpp"
#include "pack/open_file_entry.hpp"
#include "pack/pe_image.hpp"
#include "pack/translation_block.hpp"
#include "pack/translation_file.hpp"
#include "pack/volume_files.hpp"
#include "pack/volume_output.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/file_node.hpp"

std::string ProgramPath;

namespace {

constexpr const char* kUsage =
    "usage: zof a [SWITCHES] ARCHIVE|- [-C DIR] PATH... (the switches: zof a --help)";
constexpr const char* kDefaultModule = "zofsfx.exe";
constexpr int kMaxThreads = 256;

int Fail(ExitCode code, const std::string& text) {
  std::fprintf(stderr, "zof a: %s\n", text.c_str());
  return static_cast<int>(code);
}

// A file or folder that is not stored as it is, or not at all.
void Warn(const std::string& path, const std::string& text) {
  std::fprintf(stderr, "zof a: %s: %s\n", Printable(path).c_str(), text.c_str());
}

int Usage(const std::string& text) {
  std::fprintf(stderr, "zof a: %s\n%s\n", text.c_str(), kUsage);
  return static_cast<int>(ExitCode::FatalError);
}

struct AddOptions {
  CommandOptions common;  // password, -q/-v, -x, -C
  std::string archive;
  std::vector<Operand> paths;  // with the -C folder in effect for each
  std::string commentFile;
  int level = 3;  // -m0 stores, -m1..-m5 compress (fastest .. smallest)
  bool levelGiven = false;
  int threads = 0;      // -mtN packs with N threads; 0: one per core
  bool solid = false;   // -s
  bool filters = true;  // --no-filters clears it
  PpmUse ppm;           // --ppm forces PPM blocks; -m5 chooses the smaller per block
  bool sfx = false;
  std::string module;
  std::string langFile;  // --lang: the translation put between module and archive
  std::string iconFile;  // --icon, --logo, --version-info: branding of the module
  std::string logoFile;
  std::vector<VersionField> versionInfo;
  uint64_t volumeSize = 0;      // -vSIZE: a set of volumes of at most this size
  bool oldVolumeNames = false;  // name.zof, name.z00 ... instead of name.part1.zof ...
};

// What the directory search knows of the name itself (a link not followed);
// Kind Missing where it does not tell.
NodeInfo NodeOf(const FoundEntry& entry) {
#ifdef _WIN32
  (void)entry;
  return NodeInfo();
#else
  return entry.Node;
#endif
}

// What a directory search told about one name, as much as zof a uses of it
// (a FoundEntry holds several KiB of fixed buffers; thousands of small files
// would be copied around in them).
struct Found {
  Found() = default;
  explicit Found(const FoundEntry& entry)
      : name(entry.Name),
        wideName(entry.WideName),
        modificationTime(entry.ModificationTime),
        rawModificationTime(entry.RawModificationTime),
        attributes(entry.Attributes),
        isDir(entry.IsDir),
        node(NodeOf(entry)) {}
  std::string name;                      // the path searched, with the found name
  std::basic_string<WideChar> wideName;  // the same in UTF-16; empty for plain ASCII
  TimeStamp modificationTime;
  uint64_t rawModificationTime = 0;
  uint32_t attributes = 0;
  bool isDir = false;
  NodeInfo node;  // Kind Missing: to be looked up
};

// One thing to store: its path on disk, its name in the archive and what it is.
struct Item {
  std::string diskPath;
  std::string storedName;
  Found found;
  NodeInfo node;  // Mode 0: a system without Unix metadata
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool FileExistsPlain(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The module beside zof, or the one of the i686 build in the source tree.
std::string FindDefaultModule() {
  std::vector<std::string> candidates;
  if (!ProgramPath.empty()) candidates.push_back(DirectoryOf(ProgramPath) + kDefaultModule);
  candidates.push_back(std::string(ZOF_SOURCE_DIR) + "/build/win32/" + kDefaultModule);
  for (const std::string& candidate : candidates) {
    if (FileExistsPlain(candidate)) return candidate;
  }
  return std::string();
}

// The name under which a path given on the command line is stored: separators
// become '\', a drive, leading separators, '.' parts and everything up to the
// last '..' part are dropped. removed receives what was dropped in front.
std::string StoredNameOf(const std::string& path, std::string& removed) {
  std::vector<std::string> parts;
  std::string part;
  std::string text = path;
  if (text.size() >= 2 && text[1] == ':') {
    removed = text.substr(0, 2);
    text = text.substr(2);
  }
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) removed += text[0];
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      if (part == "..") {
        parts.clear();
        removed = "../";
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part += text[i];
    }
  }
  std::string name;
  for (const std::string& p : parts) {
    if (!name.empty()) name += '\\';
    name += p;
  }
  return name;
}

// Walks the paths to store. Symbolic links are stored as links and never
// followed, so a loop or a link to / packs nothing more; FIFOs, sockets and
// devices are left out (reading one would hang or never end). Everything that
// is left out is said on stderr and ends the command with a non-zero code.
class Collector {
 public:
  Collector(const std::string& archiveFullPath, const ExclusionMasks& excludes)
      : archiveFullPath_(archiveFullPath), excludes_(excludes) {}

  // Adds a path (given: as typed) and, for a folder, everything below it.
  // False on a missing path.
  bool Add(const std::string& diskPath, const std::string& storedName, const std::string& given) {
    FoundEntry found;
    NodeInfo node;
    if (!LookUpEntry(diskPath.c_str(), nullptr, &found) &&
        !LookUpNode(diskPath.c_str(), nullptr, &node)) {
      Warn(diskPath, "no such file or folder");
      return false;
    }
    Walk(diskPath, storedName, given, Found(found));
    return true;
  }

  std::vector<Item> items;
  bool ok = true;        // nothing was left out for a fault of its own
  bool skipped = false;  // special files were left out

 private:
  void Walk(const std::string& diskPath, const std::string& storedName, const std::string& given,
            const Found& found) {
    // -x: left out with everything below, before it is looked at.
    if (excludes_.Excludes(storedName) || excludes_.Excludes(given)) return;
    // The search usually told what the name is; where not, it is looked up.
    NodeInfo node = found.node;
    if (node.Kind == NodeKind::Missing) LookUpNode(diskPath.c_str(), nullptr, &node);
    if (node.Kind == NodeKind::Missing)
      node.Kind = found.isDir ? NodeKind::Directory : NodeKind::File;
    if (node.Kind != NodeKind::File && node.Kind != NodeKind::Directory &&
        node.Kind != NodeKind::Link) {
      Warn(diskPath, std::string("a ") + KindName(node.Kind) + " is not stored");
      skipped = true;
      return;
    }
    // A name has no more UTF-16 units than UTF-8 bytes: only a long one is
    // converted to count them.
    if (storedName.size() >= kMaxPath && Utf8ToUtf16(storedName).size() >= kMaxPath) {
      Warn(diskPath, "the name is too long to store (the archive holds at most 1023 characters)");
      ok = false;
      return;
    }
    if (node.Kind == NodeKind::File && IsTheArchive(diskPath)) return;
    if (!storedName.empty() && seen_.insert(storedName).second) {
      items.push_back({diskPath, storedName, found, node});
    }
    if (node.Kind != NodeKind::Directory) return;
    FileFinder finder;
    std::string mask = diskPath + "\\*";
    if (mask.size() >= kMaxPath) {
      Warn(diskPath, "the path is too long");
      ok = false;
      return;
    }
    finder.SetMask(mask.c_str());
    // Name on disk (the bytes as they are), name to store (UTF-8; a byte
    // that is not UTF-8 travels as its escape), what the search found.
    struct Child {
      std::string disk;
      std::string stored;
      Found found;
    };
    std::vector<Child> children;
    FoundEntry child;
    while (finder.Next(&child)) {
      if (child.NameTooLong) {
        Warn(diskPath, "holds a name too long to store");
        ok = false;
        continue;
      }
      if (child.NameHasBackslash) {
        // Name is the mask with its name part ("*") replaced.
        const std::string childPath = child.Name;
        Warn(given + "/" + childPath.substr(std::min(childPath.size(), mask.size() - 1)),
             "the name holds a '\\', which the archive takes for a folder separator; not "
             "stored");
        ok = false;
        continue;
      }
      std::string stored = child.WideName[0] != 0 ? Utf16ToUtf8(NamePartOf(child.WideName))
                                                  : std::string(NamePartOf(child.Name));
      children.push_back({NamePartOf(child.Name), stored, Found(child)});
    }
    if (children.empty() && !CanListDirectory(diskPath.c_str(), nullptr)) {
      Warn(diskPath, "cannot read the folder; its contents are not stored");
      ok = false;
    }
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.stored < b.stored; });
    for (const Child& entry : children) {
      std::string childStored =
          storedName.empty() ? entry.stored : storedName + "\\" + entry.stored;
      Walk(diskPath + "\\" + entry.disk, childStored, given + "/" + entry.disk, entry.found);
    }
  }

  static const char* KindName(NodeKind kind) {
    switch (kind) {
      case NodeKind::Fifo:
        return "FIFO";
      case NodeKind::Socket:
        return "socket";
      case NodeKind::CharDevice:
      case NodeKind::BlockDevice:
        return "device";
      default:
        return "special file";
    }
  }

  template <typename Char>
  static const Char* NamePartOf(const Char* path) {
    const Char* name = path;
    for (const Char* p = path; *p != 0; ++p) {
      if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
  }

  // Whether a file is the archive being written. The full path is made only
  // for a file of the archive's name (a regular file's name is also the last
  // part of its full path).
  bool IsTheArchive(const std::string& diskPath) const {
    if (std::strcmp(NamePartOf(diskPath.c_str()), NamePartOf(archiveFullPath_.c_str())) != 0)
      return false;
    char full[kMaxPath];
    FullPathName(diskPath.c_str(), full);
    return archiveFullPath_ == full;
  }

  std::string archiveFullPath_;
  const ExclusionMasks& excludes_;
  std::set<std::string> seen_;
};

// Puts the items in archive order (see ArchiveNameLess): the order depends
// neither on the file system nor on the order of the paths given. Their
// places are sorted, then each item is moved once along the cycles of the
// permutation, in place: an item is large to move around, and a second
// array of them would cost as much again in fresh memory.
void SortItems(std::vector<Item>& items) {
  std::vector<uint32_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&items](uint32_t a, uint32_t b) {
    return ArchiveNameLess(items[a].storedName, items[b].storedName);
  });
  // Place i takes the item at order[i]; a place that has its item is marked
  // by order[i] == i.
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Item held = std::move(items[start]);
    size_t at = start;
    for (;;) {
      const size_t from = order[at];
      order[at] = static_cast<uint32_t>(at);
      if (from == start) {
        items[at] = std::move(held);
        break;
      }
      items[at] = std::move(items[from]);
      at = from;
    }
  }
}

// SOURCE_DATE_EPOCH (seconds since 1970, UTC) as a file time, for builds that
// must be reproducible: no stored time is later. False when it is set but not
// a plain number.
bool SourceDateEpoch(bool* set, uint64_t* fileTime) {
  constexpr uint64_t kTicksPerSecond = 10000000;
  constexpr uint64_t kSecondsFrom1601To1970 = 11644473600;
  constexpr uint64_t kMaxSeconds = 253402300799;  // 9999-12-31 23:59:59
  *set = false;
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || text[0] == 0) return true;
  uint64_t seconds = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    seconds = seconds * 10 + static_cast<uint64_t>(*p - '0');
    if (seconds > kMaxSeconds) return false;
  }
  *set = true;
  *fileTime = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
  return true;
}

// ORDER[:MEM] of --ppm; an order the block header cannot express (17, 18,
// 20, ...) becomes the next lower one it can. Empty keeps the defaults.
bool ParsePpmValue(const std::string& value, PpmUse& ppm) {
  if (value.empty()) return true;
  auto number = [](const std::string& text, int* out) {
    if (text.empty() || text.size() > 3) return false;
    int n = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
  };
  size_t colon = value.find(':');
  int order = 0, mem = ppm.MemoryMiB;
  if (!number(value.substr(0, colon), &order) || order < 2 || order > 64) return false;
  if (colon != std::string::npos &&
      (!number(value.substr(colon + 1), &mem) || mem < 1 || mem > 256)) {
    return false;
  }
  ppm.Order = PpmEncoder::NearestOrder(order);
  ppm.MemoryMiB = mem;
  return true;
}

// The switches of zof a besides the shared ones (cli/command_options.hpp).
int ParseOwnSwitch(const std::string& arg, const std::string* next, std::string& error,
                   AddOptions& options) {
  if (arg.size() == 3 && arg.compare(0, 2, "-m") == 0 && arg[2] >= '0' && arg[2] <= '5') {
    options.level = arg[2] - '0';
    options.levelGiven = true;
    return 1;
  }
  if (arg.compare(0, 3, "-mt") == 0) {
    int n = 0;
    for (size_t k = 3; k < arg.size() && n <= kMaxThreads; ++k) {
      n = arg[k] >= '0' && arg[k] <= '9' ? n * 10 + (arg[k] - '0') : -1;
      if (n < 0) break;
    }
    if (arg.size() == 3 || n < 1 || n > kMaxThreads) {
      error = "-mtN needs a number of threads from 1 to " + std::to_string(kMaxThreads);
      return -1;
    }
    options.threads = n;
    return 1;
  }
  if (arg == "--ppm" || arg.compare(0, 6, "--ppm=") == 0) {
    if (!ParsePpmValue(arg.size() > 6 ? arg.substr(6) : std::string(), options.ppm)) {
      error = "--ppm=ORDER[:MEM] needs an order of 2..64 and a memory of 1..256 (MiB)";
      return -1;
    }
    options.ppm.When = PpmUse::Mode::Always;
    return 1;
  }
  if (arg == "-z") {
    if (next == nullptr || next->empty()) {
      error = "-z needs a file name";
      return -1;
    }
    options.commentFile = *next;
    return 2;
  }
  if (arg == "--icon" || arg == "--logo" || arg == "--version-info" ||
      arg.compare(0, 7, "--icon=") == 0 || arg.compare(0, 7, "--logo=") == 0 ||
      arg.compare(0, 15, "--version-info=") == 0) {
    // The value is attached (--icon=FILE) or the next argument.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::string value;
    int used = 1;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (next != nullptr) {
      value = *next;
      used = 2;
    }
    if (value.empty()) {
      error = name + " needs a value";
      return -1;
    }
    if (name == "--icon") {
      options.iconFile = value;
    } else if (name == "--logo") {
      options.logoFile = value;
    } else {
      VersionField field;
      if (!ParseVersionField(value, field, error)) return -1;
      options.versionInfo.push_back(field);
    }
    return used;
  }
  if (arg == "--sfx") {
    options.sfx = true;
    return 1;
  }
  if (arg.compare(0, 6, "--sfx=") == 0) {
    options.sfx = true;
    options.module = arg.substr(6);
    if (options.module.empty()) {
      error = "--sfx= needs a module file";
      return -1;
    }
    return 1;
  }
  if (arg == "--lang" || arg.compare(0, 7, "--lang=") == 0) {
    int used = 1;
    if (arg == "--lang" && next != nullptr) {
      options.langFile = *next;
      used = 2;
    } else if (arg.size() > 7) {
      options.langFile = arg.substr(7);
    }
    if (options.langFile.empty()) {
      error = "--lang needs a translation file";
      return -1;
    }
    return used;
  }
  if (arg == "-s") {
    options.solid = true;
    return 1;
  }
  if (arg == "--no-filters") {
    options.filters = false;
    return 1;
  }
  if (arg.size() > 2 && arg.compare(0, 2, "-v") == 0) {
    // -vSIZE: the size is attached (a bare -v is the shared "more detail").
    options.volumeSize = ParseVolumeSize(arg.substr(2));
    if (options.volumeSize == 0) {
      error = "-v needs a size: digits with k, m or g, attached (-v100m)";
      return -1;
    }
    return 1;
  }
  if (arg == "--old-volume-names") {
    options.oldVolumeNames = true;
    return 1;
  }
  return 0;
}

// Switches may come anywhere before "--"; -C applies to the PATHs after it.
int ParseOptions(const std::vector<std::string>& args, AddOptions& options) {
  std::string error;
  auto own = [&options](const std::string& arg, const std::string* next, std::string& text) {
    return ParseOwnSwitch(arg, next, text, options);
  };
  if (!ParseCommandOptions(
          args, kSwitchPassword | kSwitchHeaderPassword | kSwitchExclude | kSwitchDirectory, own,
          options.common, error)) {
    return Usage(error);
  }
  if (!options.langFile.empty() && !options.sfx) {
    return Usage("--lang translates an installer; it needs --sfx");
  }
  const std::vector<Operand>& operands = options.common.Operands;
  if (operands.empty()) return Usage("no archive given");
  options.archive = operands[0].Text;
  options.paths.assign(operands.begin() + 1, operands.end());
  if (options.paths.empty()) return Usage("no files or folders to add");
  if (!options.sfx &&
      (!options.iconFile.empty() || !options.logoFile.empty() || !options.versionInfo.empty())) {
    return Usage("--icon, --logo and --version-info brand an SFX module: they need --sfx");
  }
  return -1;
}

// Refuses a signed module and applies the branding options to the module's
// resources. -1 when the module is ready, else the exit code after the message.
int PrepareModule(const AddOptions& options, std::vector<uint8_t>& module) {
  PeImage image;
  std::string error;
  if (image.Parse(module, error) && PeIsSigned(image, module)) {
    return Fail(ExitCode::FatalError,
                options.module +
                    ": the module is signed, and an appended archive would break the "
                    "signature; build the installer from an unsigned module and sign the "
                    "installer");
  }
  ModuleBranding branding;
  branding.Version = options.versionInfo;
  if (!options.iconFile.empty()) {
    branding.HasIcon = true;
    if (!ReadWholeFile(options.iconFile, branding.Icon)) {
      return Fail(ExitCode::OpenError, options.iconFile + ": cannot read the icon");
    }
  }
  if (!options.logoFile.empty()) {
    branding.HasLogo = true;
    if (!ReadWholeFile(options.logoFile, branding.Logo)) {
      return Fail(ExitCode::OpenError, options.logoFile + ": cannot read the bitmap");
    }
  }
  if (!branding.Any()) return -1;
  BrandingError failure;
  if (!ApplyBranding(module, branding, failure)) {
    const std::string& name = failure.Input == BrandingInput::Icon   ? options.iconFile
                              : failure.Input == BrandingInput::Logo ? options.logoFile
                                                                     : options.module;
    return Fail(ExitCode::FatalError, name + ": " + failure.Text);
  }
  return -1;
}

// Reads the translation file and puts its block behind the module; 0 when
// done, else the exit code after the message.
int AttachTranslation(const std::string& name, std::vector<uint8_t>& module) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(name, bytes)) {
    return Fail(ExitCode::OpenError, name + ": cannot read the translation file");
  }
  TranslationFile translation;
  TranslationFileError error;
  if (!ReadTranslationFile(bytes.data(), bytes.size(), translation, error)) {
    std::string where = error.Line > 0 ? name + ":" + std::to_string(error.Line) : name;
    return Fail(ExitCode::FatalError, where + ": " + error.Message);
  }
  for (const std::string& warning : translation.Warnings) {
    std::fprintf(stderr, "zof a: %s: %s\n", name.c_str(), warning.c_str());
  }
  std::string placement;
  if (!AppendTranslationBlock(module, translation.Block, placement)) {
    return Fail(ExitCode::FatalError, name + ": " + placement);
  }
  return 0;
}

// Empty when path may receive the archive: it does not exist yet or holds an
// archive, which is replaced. Else the reason to refuse it: zof a never turns
// a file of another kind (or a device) into an archive.
std::string ReplaceableAsArchive(const std::string& path) {
  NodeInfo node;
  if (!LookUpNode(path.c_str(), nullptr, &node)) return std::string();
  // A link is replaced by the new file (never written through); what it
  // points to decides whether that is allowed. A dangling one may go.
  const uint32_t attributes = GetAttributes(path.c_str(), nullptr);
  if (node.Kind == NodeKind::Link && attributes == 0xFFFFFFFFu) return std::string();
  if (IsDirectoryAttr(attributes)) return Printable(path) + ": is a folder";
  if (node.Kind != NodeKind::File && node.Kind != NodeKind::Link) {
    return Printable(path) + ": exists and is not a file; the archive is not written";
  }
  if (!LooksLikeArchive(path)) {
    return Printable(path) +
           ": exists and is not an archive; it is left as it is (remove it or choose another name)";
  }
  return std::string();
}

// A name in the temporary folder for an archive that goes to stdout.
bool TemporaryArchiveName(std::string& name) {
  std::error_code failure;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failure);
  if (failure) return false;
  std::random_device random;
  char part[40];
  std::snprintf(part, sizeof(part), "zof-stdout-%08x%08x.zof", random(), random());
  name = (folder / part).string();
  return name.size() + 16 < kMaxPath;
}

}  // namespace

int RunAddCommand(const std::vector<std::string>& args) {
  AddOptions options;
  int usage = ParseOptions(args, options);
  if (usage >= 0) return usage;
  if (options.solid && options.level == 0) return Usage("solid archives (-s) need -m1..-m5");
  if (options.ppm.When == PpmUse::Mode::Always && options.level == 0) {
    return Usage("--ppm compresses; it does not go with -m0");
  }
  if (options.ppm.When == PpmUse::Mode::Never && options.level == 5) {
    options.ppm.When = PpmUse::Mode::Smaller;
  }
  bool clampTimes = false;
  uint64_t latestTime = 0;
  if (!SourceDateEpoch(&clampTimes, &latestTime)) {
    return Usage("SOURCE_DATE_EPOCH must be a number of seconds since 1970");
  }
  const bool toStdout = options.archive == "-";
  const bool quiet = options.common.Quiet();
  const bool verbose = options.common.Verbose();
  if (toStdout && options.volumeSize > 0) return Usage("volumes (-v) cannot go to stdout");
  if (toStdout && IsTerminal(stdout)) {
    return Fail(ExitCode::FatalError,
                "an archive is not written to a terminal; redirect stdout or name a file");
  }
  ErrorReporter::Reset();
  PasswordOption& password = options.common.Password;
  std::string passwordError;
  const ExitCode passwordCode =
      ResolvePassword(password, PasswordUse::Create, false, passwordError);
  if (passwordCode != ExitCode::Success) return Fail(passwordCode, passwordError);

  std::vector<uint8_t> comment;
  if (!options.commentFile.empty() && !ReadWholeFile(options.commentFile, comment)) {
    return Fail(ExitCode::OpenError, options.commentFile + ": cannot read the comment file");
  }
  std::vector<uint8_t> module;
  if (options.sfx) {
    if (options.module.empty()) options.module = FindDefaultModule();
    if (options.module.empty()) {
      return Fail(ExitCode::OpenError,
                  "no SFX module found beside zof or in the build tree; give one with "
                  "--sfx=MODULE");
    }
    if (!ReadWholeFile(options.module, module)) {
      return Fail(ExitCode::OpenError, options.module + ": cannot read the SFX module");
    }
    int code = PrepareModule(options, module);
    if (code >= 0) return code;
    if (!options.langFile.empty()) {
      code = AttachTranslation(options.langFile, module);
      if (code != 0) return code;
    }
    // The module looks for its archive only this far into its own file.
    if (module.size() > kSignatureSearchRead) {
      const std::string what =
          options.langFile.empty() ? options.module : options.module + " with the translation";
      return Fail(ExitCode::FatalError, what + ": too large for an SFX module (over " +
                                            std::to_string(kSignatureSearchRead) +
                                            " bytes, the archive would lie beyond its search)");
    }
  }
  if (options.archive.size() >= kMaxPath) return Usage("the archive name is too long");

  char archiveFull[kMaxPath] = {};
  if (!toStdout) FullPathName(options.archive.c_str(), archiveFull);

  // Collect everything first: the archive itself is left out, and a missing
  // path is reported before anything is written.
  const ExclusionMasks excludes(options.common.Excludes);
  Collector collector(archiveFull, excludes);
  bool missing = false;
  std::string removedNote;
  for (const Operand& operand : options.paths) {
    const std::string& path = operand.Text;
    std::string removed;
    std::string stored = StoredNameOf(path, removed);
    if (!removed.empty() && removedNote.empty()) {
      removedNote = removed;
      if (!quiet) {
        std::fprintf(stderr, "zof a: removing leading '%s' from names\n",
                     Printable(removed).c_str());
      }
    }
    std::string disk = operand.Directory.empty() ? path : operand.Directory + "\\" + path;
    if (!collector.Add(disk, stored, path)) missing = true;
  }

  const std::string archiveName = toStdout ? std::string("stdout") : Printable(options.archive);
  if (collector.items.empty()) {
    return Fail(ExitCode::OpenError, "nothing to add; " + archiveName + " was not written");
  }
  SortItems(collector.items);

  // A set of volumes is laid out as the archive is written, each volume
  // under a temporary name, and the set renamed into place when complete; a
  // single archive file is written beside its name and renamed into place
  // when complete, so a failure or an interrupt leaves the old ones as they were.
  // An archive for stdout is made in the temporary folder (the writer seeks
  // back to finish each header) and copied out when complete.
  const bool volumes = options.volumeSize > 0;
  const std::string target =
      volumes ? FirstVolumeName(options.archive, !options.oldVolumeNames) : options.archive;
  if (!toStdout) {
    const std::string refusal = ReplaceableAsArchive(target);
    if (!refusal.empty()) return Fail(ExitCode::CreateError, refusal);
  }
  // An archive under the name is added to: its entries stay, those of the
  // same names are replaced.
  std::unique_ptr<ExistingArchive> existing;
  if (!toStdout && FileExists(target.c_str(), nullptr)) {
    existing.reset(new ExistingArchive("a", target));
    const int code = existing->Open(password.Value, password.Headers);
    if (code >= 0) return code;
    if (!options.levelGiven && existing->Level() > 0) options.level = existing->Level();
    if (existing->Index().Solid()) options.solid = true;
    if (options.solid && options.level == 0) return Usage("solid archives (-s) need -m1..-m5");
    if (existing->Index().HeadersEncrypted()) password.Headers = true;
    if (password.Given && !existing->Index().AnyEncrypted() && !options.solid &&
        !existing->Index().Entries.empty()) {
      std::fprintf(stderr, "zof a: the entries already in %s stay unencrypted\n",
                   Printable(target).c_str());
    }
    // An installer stays one: its module is kept unless --sfx gives another.
    if (!options.sfx) {
      const int moduleCode = existing->ReadModule(module);
      if (moduleCode >= 0) return moduleCode;
    }
  }
  if (volumes && existing && existing->Index().HeadersEncrypted()) {
    return Fail(ExitCode::FatalError,
                Printable(target) +
                    ": an archive with encrypted headers cannot be added to as a set of "
                    "volumes; make the set anew");
  }
  std::unique_ptr<FileVolumeStore> volumeFiles;
  std::unique_ptr<VolumeArchiveOutput> volumeSet;
  std::unique_ptr<FileArchiveOutput> archiveFile;
  if (volumes) {
    VolumeLayout layout;
    layout.VolumeSize = options.volumeSize;
    layout.NumberedNames = !options.oldVolumeNames;
    layout.FirstVolumePrefix = module.size();
    volumeFiles.reset(
        new FileVolumeStore(target, layout.NumberedNames, module,
                            [](const std::string& name) { return ReplaceableAsArchive(name); }));
    volumeSet.reset(new VolumeArchiveOutput(layout, *volumeFiles));
  } else {
    std::string where = options.archive;
    if (toStdout && !TemporaryArchiveName(where)) {
      return Fail(ExitCode::CreateError, "no temporary folder to make the archive for stdout in");
    }
    archiveFile.reset(new FileArchiveOutput(where));
    if (!archiveFile->Ok()) {
      return Fail(ExitCode::CreateError, Printable(where) + ": cannot create the archive");
    }
  }
  ArchiveOutput& output = volumes ? static_cast<ArchiveOutput&>(*volumeSet) : *archiveFile;
  TheCliHost().SetContext(toStdout ? "stdout" : options.archive);
  if (!module.empty() && !volumes) output.Write(module.data(), module.size());
  ArchiveOptions archiveOptions;
  archiveOptions.Solid = options.solid;
  archiveOptions.ServiceLevel = options.level;
  archiveOptions.Threads = options.threads > 0 ? options.threads : EntryPackPool::Cores();
  if (password.Given) {
    archiveOptions.Password = password.Value;
    archiveOptions.EncryptHeaders = password.Headers;
  }
  // The progress line counts the bytes the packer has taken in.
  uint64_t totalBytes = 0;
  for (const Item& item : collector.items) {
    if (item.node.Kind == NodeKind::File && item.node.Size > 0) {
      totalBytes += static_cast<uint64_t>(item.node.Size);
    }
  }
  ProgressLine progress(!quiet && IsTerminal(stderr), totalBytes);
  archiveOptions.Progress = [&progress](uint64_t bytes) { progress.Add(bytes); };
  ArchiveWriter writer(output, archiveOptions);
  std::unique_ptr<LzEntryEncoder> encoder;
  if (options.level > 0)
    encoder.reset(new LzEntryEncoder(options.level, options.solid, options.filters, options.ppm));
  // Threads also within one entry: the best level finds matches beside its parse.
  if (encoder) encoder->SetThreads(archiveOptions.Threads);

  // -v: a line per entry, on stdout unless the archive goes there.
  FILE* const news = toStdout ? stderr : stdout;
  bool readFailed = false;
  auto warn = [&](const Item& item, const char* text) {
    progress.Clear();
    Warn(item.diskPath, text);
    readFailed = true;
  };
  uint64_t doneBytes = 0;
  uint64_t files = 0;
  uint64_t folders = 0;
  // Writes item n; false when it could not be stored.
  auto addItem = [&](size_t n) -> bool {
    const Item& item = collector.items[n];
    if (item.node.Kind == NodeKind::File && item.node.Size > 0) {
      doneBytes += static_cast<uint64_t>(item.node.Size);
    }
    struct EntryEnd {
      ProgressLine& line;
      uint64_t done;
      ~EntryEnd() { line.EndEntry(done); }
    } entryEnd{progress, doneBytes};
    if (verbose) {
      progress.Clear();
      std::fprintf(news, "Adding %s\n", Printable(ShownName(item.storedName)).c_str());
    }
    progress.StartEntry(item.storedName);
    if (item.node.Kind == NodeKind::Directory) {
      ++folders;
    } else {
      ++files;
    }
    EntryInfo info;
    info.Name = item.storedName;
    info.Times.Modification = item.found.modificationTime;
    if (clampTimes && item.found.rawModificationTime > latestTime) {
      info.Times.Modification.FromFileTime(latestTime);
    }
    // Where the system has Unix metadata, the entry carries the Unix host
    // system and the whole mode (file type and permission bits).
    const bool unix = item.node.Mode != 0;
    if (unix) info.HostSystem = kHostUnix;
    if (item.node.Kind == NodeKind::Directory) {
      info.Attributes = unix ? item.node.Mode : ((item.found.attributes & 0x07) | kAttrDirectory);
      writer.AddDirectory(info);
      return true;
    }
    if (item.node.Kind == NodeKind::Link) {
      // The link itself: its target as the entry's data, stored.
      char linkTarget[kMaxPath * 4];
      if (!ReadLinkTarget(item.diskPath.c_str(), nullptr, linkTarget, sizeof(linkTarget))) {
        warn(item, "cannot read the link");
        return false;
      }
      info.Attributes = item.node.Mode;
      info.Times.Modification.FromFileTime(item.node.ModificationTime);
      const std::string text(linkTarget);
      writer.AddFile(info, std::vector<uint8_t>(text.begin(), text.end()));
      return true;
    }
    info.Attributes = unix ? item.node.Mode : ((item.found.attributes & 0x07) | kAttrArchive);
    FileHandle file;
    file.ReportErrors = false;
    const WideChar* wide = item.found.wideName.empty() ? nullptr : item.found.wideName.c_str();
    NodeInfo opened;
    if (!OpenAndLookUp(file, item.found.name.c_str(), wide, &opened)) {
      warn(item, "cannot open the file; it is not stored");
      return false;
    }
    // Only the regular file that the walk saw is read (never a FIFO or a
    // device that took its place).
    if (opened.Kind != NodeKind::File ||
        (item.node.Inode != 0 &&
         (opened.Inode != item.node.Inode || opened.Device != item.node.Device))) {
      warn(item, "was replaced while the archive was made; it is not stored");
      return false;
    }
    switch (AddOpenFile(writer, info, file, opened, encoder.get())) {
      case OpenFileResult::Stored:
        break;
      case OpenFileResult::SizeDiffers:
        warn(item, "read error or the file changed size while it was read");
        break;
      case OpenFileResult::Changed:
        warn(item, "the file changed while it was read; the stored copy may be inconsistent");
        break;
    }
    return true;
  };
  if (existing) {
    UpdatePlan plan;
    plan.Keep.assign(existing->Index().Entries.size(), true);
    for (const Item& item : collector.items) plan.NewNames.push_back(item.storedName);
    plan.AddNew = addItem;
    plan.ReplaceComment = !options.commentFile.empty();
    plan.Comment.assign(comment.begin(), comment.end());
    plan.Encoder = encoder.get();
    plan.Password = password.Value;
    plan.SpoolName = target;
    // A solid archive is packed anew; so is one that -s makes solid.
    const int code = existing->Write(plan, writer, output, options.solid);
    progress.Clear();
    if (code >= 0) return code;
  } else {
    writer.Begin();
    if (!comment.empty()) writer.AddComment(std::string(comment.begin(), comment.end()));
    for (size_t n = 0; n < collector.items.size(); ++n) addItem(n);
    progress.Clear();
    writer.End();
  }
  const uint64_t archiveBytes = output.Tell();
  if (volumes) {
    if (volumeSet->CreateFailed()) return Fail(ExitCode::CreateError, volumeSet->Error());
    if (!volumeSet->Ok() || !volumeSet->Complete()) {
      return Fail(ExitCode::FatalError, Printable(options.archive) + ": " + volumeSet->Error());
    }
    std::string failed;
    if (!volumeFiles->Commit(failed)) {
      return Fail(ExitCode::CreateError, Printable(failed) + ": cannot create the volume");
    }
  } else if (toStdout) {
    // Copied out; the temporary file goes with its object.
    SetBinaryMode(stdout);
    const bool copied = archiveFile->CopyTo([](const uint8_t* data, size_t size) {
      return std::fwrite(data, 1, size, stdout) == size;
    });
    if (!copied || std::fflush(stdout) != 0) {
      return Fail(ExitCode::WriteError, "cannot write the archive to stdout");
    }
  } else if (!archiveFile->Commit()) {
    return Fail(ExitCode::CreateError, Printable(options.archive) +
                                           ": cannot put the archive in place; the written copy "
                                           "is removed and an older file is left as it was");
  }
  if (verbose) {
    std::fprintf(news, "%llu files, %llu folders, %s of data in an archive of %s\n",
                 static_cast<unsigned long long>(files), static_cast<unsigned long long>(folders),
                 ByteCountText(static_cast<double>(totalBytes)).c_str(),
                 ByteCountText(static_cast<double>(archiveBytes)).c_str());
  }
  if (collector.skipped) readFailed = true;
  if (missing || !collector.ok) return static_cast<int>(ExitCode::OpenError);
  if (readFailed) return static_cast<int>(ExitCode::Warning);
  return static_cast<int>(ErrorReporter::StoredCode);
}

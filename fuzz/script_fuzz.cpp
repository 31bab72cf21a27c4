// The installation script over any archive comment: every pass of the run in
// the module's order (with a host that defines long values, so that the
// expansions and the folder joins reach their buffer ends), then the reader's
// own steps (lines without values, fields into small buffers, the text block,
// the expansion into short outputs).
//
// Input: byte 0 the settings (bit 0: a double-byte code page with 0x81..0x9F
// as lead bytes; bit 1: -s on the command line; bit 2: a destination from the
// command line; bit 3: Yes to the temporary folder question; bit 4: the saved
// path is a long one), then the comment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/code_pages.hpp"
#include "platform/exit_code.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "sfx/script.hpp"
#include "sfx/script_host.hpp"
#include "sfx/sfx_options.hpp"

namespace {

void CheckLength(const char* text, size_t limit) {
  if (std::strlen(text) >= limit) std::abort();
}

// Values as long as the buffers they land in allow, and every call checked
// against the bound the script promises.
class FuzzScriptHost : public ScriptHost {
 public:
  bool ReadEnvironment(const char* name, char* value, size_t size) override {
    CheckLength(name, kScriptBufferSize);
    const std::string* found = nullptr;
    if (std::strcmp(name, "LONG") == 0) found = &long_;
    if (std::strcmp(name, "PF") == 0) found = &programFiles_;
    if (std::strcmp(name, "E") == 0) found = &empty_;
    if (found == nullptr) return false;
    CopyBounded(value, found->c_str(), size);
    return true;
  }
  bool ReadProgramFilesDir(char* buffer, size_t size) override {
    CopyBounded(buffer, programFiles_.c_str(), size);
    return true;
  }
  void LoadSavedPath(char* path) override {
    CheckLength(path, kMaxPath);
    if (LongSavedPath) CopyBounded(path, long_.c_str(), kMaxPath);
  }
  void CurrentFolder(char* buffer, size_t size) override {
    CopyBounded(buffer, long_.c_str() + long_.size() - 900, size);
  }
  void TempFolder(char* buffer, size_t size) override { CopyBounded(buffer, "C:\\Temp\\", size); }
  bool EntryExists(const char* path) override {
    CheckLength(path, kMaxPath);
    // The first few candidate names are taken.
    return ++existsCalls_ % 4 != 0;
  }
  void SetCaption(void*, const char* text) override { CheckLength(text, kScriptBufferSize); }
  void SetDestination(void*, const char* path) override { CheckLength(path, kMaxPath); }
  void AddDestinationChoice(void*, const char* path) override { CheckLength(path, kMaxPath); }
  bool AskYesNo(void*, const char* question, const char* caption) override {
    CheckLength(question, 2048);
    CheckLength(caption, kScriptBufferSize);
    return Yes;
  }
  void EndDialog(void*) override {}
  void RunSetupProgram(const char* commandLine, bool) override {
    CheckLength(commandLine, kScriptBufferSize);
  }
  void CreateShortcut(const char* const fields[kShortcutFieldCount]) override {
    for (int i = 0; i < kShortcutFieldCount; i++) CheckLength(fields[i], kScriptBufferSize);
  }
  void DeleteMatching(const char* mask) override { CheckLength(mask, kScriptBufferSize); }

  bool Yes = false;
  bool LongSavedPath = false;

 private:
  const std::string long_ = std::string(4000, 'L') + "\\";
  const std::string programFiles_ = "C:\\Program Files";
  const std::string empty_;
  unsigned existsCalls_ = 0;
};

void ResetRun() {
  FreeMemory(Options.CommentText);
  FreeMemory(Options.DisplayText);
  FreeMemory(Options.LicenseText);
  ResetSfxOptions();
  RunState = RunStateValue::Running;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static FuzzScriptHost* host = [] {
    FuzzScriptHost* h = new FuzzScriptHost;
    SetScriptHost(h);
    return h;
  }();
  const uint8_t settings = data[0];
  const bool doubleByte = (settings & 1) != 0;
  for (int b = 0; b < 256; b++) LeadByteTable[b] = doubleByte && b >= 0x81 && b <= 0x9F;
  LeadByteTable[256] = doubleByte;
  host->Yes = (settings & 8) != 0;
  host->LongSavedPath = (settings & 16) != 0;

  ResetRun();
  Options.SilentFromCommandLine = (settings & 2) != 0;
  if (settings & 4) CopyBounded(Options.DestPath, "C:\\Given", sizeof(Options.DestPath));
  // As the module reads it: the comment's bytes with a zero behind them.
  char* comment = static_cast<char*>(AllocateOrStop(size));
  std::memcpy(comment, data + 1, size - 1);
  comment[size - 1] = 0;
  Options.CommentText = comment;
  Options.CommentLength = static_cast<int>(size - 1);

  static const ScriptPass kPasses[] = {
      ScriptPass::PassStart,        ScriptPass::PassDialog,   ScriptPass::PassLicense,
      ScriptPass::PassAfterLicense, ScriptPass::PassPresetup, ScriptPass::PassDelete,
      ScriptPass::PassShortcuts,    ScriptPass::PassSetup,
  };
  void* const window = reinterpret_cast<void*>(1);
  for (ScriptPass pass : kPasses) RunScript(pass, window);
  CheckLength(Options.ScriptPath, kMaxPath);
  if (Options.LicenseText != nullptr) CheckLength(Options.LicenseText, kMaxTextBlock + 3);

  // The reader's steps on their own.
  static ScriptLine line;
  const char* p = comment;
  while ((p = ReadScriptLine(p, &line, false)) != nullptr) {
    CheckLength(line.Name, kScriptBufferSize);
    for (size_t fieldSize : {size_t{1}, size_t{2}, size_t{7}}) {
      char field[7];
      const char* rest = line.Name;
      for (int i = 0; i < 8 && *rest != 0; i++) {
        const char* next = NextField(rest, field, fieldSize);
        if (next < rest) std::abort();
        CheckLength(field, fieldSize);
        rest = next;
      }
    }
    char expanded[9];
    ExpandEnvironment(line.Name, expanded, sizeof(expanded));
  }
  char* block = ReadTextBlock(comment);
  CheckLength(block, kMaxTextBlock + 3);
  FreeMemory(block);
  ResetRun();
  return 0;
}

// A recording substitute of the script host for native tests: environment,
// registry value, saved paths and existing entries come from the test; every
// window operation and every started work is recorded as one line.
#pragma once
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/exit_code.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "sfx/script_host.hpp"
#include "sfx/sfx_options.hpp"

// The constructor keeps whatever SetScriptHost hands back and the destructor installs it again, so
// two hosts alive at once must end in the reverse order of their creation.
class RecordingScriptHost : public ScriptHost {
 public:
  RecordingScriptHost() {
    previous_ = SetScriptHost(this);
    // Each test starts from cleared Options and a Running state; the destructor clears again, so a
    // comment set with SetComment does not outlive the host.
    ClearOptions();
  }
  ~RecordingScriptHost() override {
    SetScriptHost(previous_);
    ClearOptions();
  }
  // Fresh run settings; the texts of an earlier host are freed.
  static void ClearOptions() {
    FreeMemory(Options.CommentText);
    FreeMemory(Options.DisplayText);
    FreeMemory(Options.LicenseText);
    ResetSfxOptions();
    // A test that cancelled leaves RunState changed, and the next host would otherwise start from
    // that state.
    RunState = RunStateValue::Running;
  }

  // Installs text as the comment.
  void SetComment(const std::string& text) {
    // An earlier comment is freed first so that calling SetComment twice does not leak the first
    // block.
    FreeMemory(Options.CommentText);
    // The block is one byte longer than the text to hold the terminator, while CommentLength
    // leaves it out: "abc" takes 4 bytes and gives a length of 3.
    Options.CommentText = static_cast<char*>(AllocateOrStop(text.size() + 1));
    std::memcpy(Options.CommentText, text.c_str(), text.size() + 1);
    Options.CommentLength = static_cast<int>(text.size());
  }

  // An unknown name answers false and leaves value as it was; a known one is copied with
  // CopyBounded within size.
  bool ReadEnvironment(const char* name, char* value, size_t size) override {
    auto found = Environment.find(name);
    if (found == Environment.end()) return false;
    CopyBounded(value, found->second.c_str(), size);
    return true;
  }
  bool ReadProgramFilesDir(char* buffer, size_t size) override {
    // Setting HasProgramFiles to false makes the folder unavailable to the code under test.
    if (!HasProgramFiles) return false;
    CopyBounded(buffer, ProgramFiles.c_str(), size);
    return true;
  }
  // path is both the key and the output: a saved entry overwrites it in place, bounded by
  // kMaxPath, and an unknown key leaves it unchanged.
  void LoadSavedPath(char* path) override {
    auto found = SavedPaths.find(path);
    if (found != SavedPaths.end()) CopyBounded(path, found->second.c_str(), kMaxPath);
  }
  void CurrentFolder(char* buffer, size_t size) override {
    CopyBounded(buffer, Current.c_str(), size);
  }
  void TempFolder(char* buffer, size_t size) override { CopyBounded(buffer, Temp.c_str(), size); }
  // The match is on the exact string, so "A.txt" and "a.txt" are different entries.
  bool EntryExists(const char* path) override { return Existing.count(path) != 0; }

  void SetCaption(void* window, const char* text) override {
    Log("caption " + WindowName(window) + " " + text);
  }
  void SetDestination(void* window, const char* path) override {
    Log("destination " + WindowName(window) + " " + path);
  }
  void AddDestinationChoice(void* window, const char* path) override {
    Log("choice " + WindowName(window) + " " + path);
  }
  // The question is logged even when no answer is queued; an empty queue answers no.
  bool AskYesNo(void* window, const char* question, const char* caption) override {
    Log("ask " + WindowName(window) + " [" + caption + "] " + question);
    if (Answers.empty()) return false;
    bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void EndDialog(void* window) override { Log("end " + WindowName(window)); }
  void RunSetupProgram(const char* commandLine, bool isPresetup) override {
    Log(std::string(isPresetup ? "presetup " : "setup ") + commandLine);
  }
  // Every field is preceded by a '|', so empty fields still show: the fields D, app.exe, "", "",
  // App, "" log as "shortcut|D|app.exe|||App|".
  void CreateShortcut(const char* const fields[kShortcutFieldCount]) override {
    std::string line = "shortcut";
    for (int i = 0; i < kShortcutFieldCount; i++) line += std::string("|") + fields[i];
    Log(line);
  }
  void DeleteMatching(const char* mask) override { Log(std::string("delete ") + mask); }

  // Names that ReadEnvironment finds; a name missing here reads as not set.
  std::map<std::string, std::string> Environment;
  bool HasProgramFiles = true;
  std::string ProgramFiles = "C:\\Program Files";
  std::map<std::string, std::string> SavedPaths;
  // Temp ends with a backslash and Current does not, as the defaults returned to the code under
  // test.
  std::string Current = "C:\\Downloads";
  std::string Temp = "C:\\Temp\\";
  std::set<std::string> Existing;
  // Answers are used from the front, one for each AskYesNo.
  std::deque<bool> Answers;
  // One line for each window operation or started work, in the order of the calls.
  std::vector<std::string> Calls;

 private:
  // A handle is read as a C string naming the window, and a null handle prints as "none".
  static std::string WindowName(void* window) {
    return window == nullptr ? "none" : static_cast<const char*>(window);
  }
  void Log(const std::string& line) { Calls.push_back(line); }
  ScriptHost* previous_ = nullptr;
};

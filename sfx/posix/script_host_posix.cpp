// The script host of builds without dialogs: it knows no environment, no
// registry and no folders, and starts nothing. Tests install their own.
#include "sfx/script_host.hpp"

namespace {

class IdleScriptHost final : public ScriptHost {
 public:
  bool ReadEnvironment(const char*, char* value, size_t size) override {
    if (size > 0) value[0] = 0;
    return false;
  }
  bool ReadProgramFilesDir(char* buffer, size_t size) override {
    if (size > 0) buffer[0] = 0;
    return false;
  }
  void LoadSavedPath(char*) override {}
  void CurrentFolder(char* buffer, size_t size) override {
    if (size > 0) buffer[0] = 0;
  }
  void TempFolder(char* buffer, size_t size) override {
    if (size > 0) buffer[0] = 0;
  }
  bool EntryExists(const char*) override { return false; }
  void SetCaption(void*, const char*) override {}
  void SetDestination(void*, const char*) override {}
  void AddDestinationChoice(void*, const char*) override {}
  bool AskYesNo(void*, const char*, const char*) override { return false; }
  void EndDialog(void*) override {}
  void RunSetupProgram(const char*, bool) override {}
  void CreateShortcut(const char* const[kShortcutFieldCount]) override {}
  void DeleteMatching(const char*) override {}
};

IdleScriptHost idleHost;

}  // namespace

ScriptHost& DefaultScriptHost() {
  return idleHost;
}

// The script host of the module: environment, registry, folders and the
// dialogs through Win32.
#pragma once
#include "sfx/script_host.hpp"

class Win32ScriptHost : public ScriptHost {
 public:
  bool ReadEnvironment(const char* name, char* value, size_t size) override;
  bool ReadProgramFilesDir(char* buffer, size_t size) override;
  void LoadSavedPath(char* path) override;
  void CurrentFolder(char* buffer, size_t size) override;
  void TempFolder(char* buffer, size_t size) override;
  bool EntryExists(const char* path) override;
  void SetCaption(void* window, const char* text) override;
  void SetDestination(void* window, const char* path) override;
  void AddDestinationChoice(void* window, const char* path) override;
  bool AskYesNo(void* window, const char* question, const char* caption) override;
  void EndDialog(void* window) override;
  // Handed on to the setup program and shortcut modules.
  void RunSetupProgram(const char* commandLine, bool isPresetup) override;
  void CreateShortcut(const char* const fields[kShortcutFieldCount]) override;
  void DeleteMatching(const char* mask) override;
};

// What the installation script needs from the system and from the dialogs it
// acts on. The module implements it with Win32 (sfx/win32/script_host_win32),
// native tests with a scripted substitute. Until one is installed, the build's
// default host is used.
#pragma once
#include <cstddef>

// The six comma-separated fields of a Shortcut value: folder kind, target with
// arguments, subfolder, description, link name, icon file.
constexpr int kShortcutFieldCount = 6;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // The value of an environment variable (cut to size - 1 bytes); false when
  // the variable is not defined.
  virtual bool ReadEnvironment(const char* name, char* value, size_t size) = 0;
  // The program-files folder from the machine's registry; false when it cannot
  // be read.
  virtual bool ReadProgramFilesDir(char* buffer, size_t size) = 0;
  // Replaces path (1024 bytes) by the destination remembered for it, when one
  // was remembered.
  virtual void LoadSavedPath(char* path) = 0;
  virtual void CurrentFolder(char* buffer, size_t size) = 0;
  // The system's temporary folder, ending in '\'.
  virtual void TempFolder(char* buffer, size_t size) = 0;
  // True when a file or folder of that name exists.
  virtual bool EntryExists(const char* path) = 0;

  // Operations on the dialog a pass was given (the start or the licence
  // dialog).
  virtual void SetCaption(void* window, const char* text) = 0;
  // The text of the destination field.
  virtual void SetDestination(void* window, const char* path) = 0;
  // One more entry in the destination field's drop-down list.
  virtual void AddDestinationChoice(void* window, const char* path) = 0;
  // A Yes/No message box with the question icon owned by window; true for Yes.
  virtual bool AskYesNo(void* window, const char* question, const char* caption) = 0;
  // Ends the modal dialog.
  virtual void EndDialog(void* window) = 0;

  // The work of the Presetup, Setup, Shortcut and Delete commands.
  virtual void RunSetupProgram(const char* commandLine, bool isPresetup) = 0;
  virtual void CreateShortcut(const char* const fields[kShortcutFieldCount]) = 0;
  // Deletes the files and folders matching mask in the current folder.
  virtual void DeleteMatching(const char* mask) = 0;
};

// The process-wide script host: the installed one, else the default.
ScriptHost& CurrentScriptHost();
// Installs a host (nullptr restores the default). Returns the previously
// installed one (nullptr when none was).
ScriptHost* SetScriptHost(ScriptHost* host);
// The module's Win32 host (sfx/win32); elsewhere a host that knows nothing and
// does nothing.
ScriptHost& DefaultScriptHost();

// The script host of the module on Win32.
#include "sfx/win32/script_host_win32.hpp"

#include <windows.h>

#include "platform/heap.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "resources/resource_ids.h"
#include "sfx/script_delete.hpp"
#include "sfx/script_saved_path.hpp"
#include "sfx/setup_program.hpp"
#include "sfx/shortcuts.hpp"
#include "sfx/win32/shell_delete_win32.hpp"

namespace {

// Reads a string value of at most size bytes (and never more than 1024) and
// terminates it; false when the key or the value cannot be read.
bool ReadRegistryString(HKEY root, const char* keyName, const char* valueName, char* buffer,
                        size_t size) {
  // A zero size returns false before the buffer is touched; on every later failure the buffer is
  // left empty.
  if (size == 0) return false;
  buffer[0] = 0;
  HKEY key;
  if (RegOpenKeyExA(root, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  // The read is capped at kMaxPath bytes even when the buffer is larger.
  DWORD bytes = static_cast<DWORD>(size < kMaxPath ? size : kMaxPath);
  LONG result =
      RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  // Only REG_SZ and REG_EXPAND_SZ count; any other type leaves the buffer empty.
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return false;
  }
  // The stored data need not end in a zero.
  size_t end = bytes < size ? bytes : size - 1;
  // bytes includes any stored zero. With size 16, a 5-byte value ends at index 5, while a full
  // 16-byte read ends at index 15 and so loses its last byte.
  buffer[end] = 0;
  return true;
}

class ShellDeleteOperations final : public DeleteOperations {
 public:
  // DeleteMatching uses these operations. DeleteAtRestart only schedules the removal, because
  // MOVEFILE_DELAY_UNTIL_REBOOT with a null destination deletes the path at the next restart.
  void DeleteTree(const char* folder) override { ShellDeleteTree(folder); }
  bool Rename(const char* from, const char* to) override { return MoveFileA(from, to) != 0; }
  void DeleteAtRestart(const char* path) override {
    MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
};

HWND AsWindow(void* window) {
  return static_cast<HWND>(window);
}

}  // namespace

bool Win32ScriptHost::ReadEnvironment(const char* name, char* value, size_t size) {
  if (size == 0) return false;
  value[0] = 0;
  // Cleared first so that a 0 return can tell an empty variable (last error still success, result
  // true) from a missing one (false).
  SetLastError(ERROR_SUCCESS);
  DWORD needed = GetEnvironmentVariableA(name, value, static_cast<DWORD>(size));
  if (needed == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  // A value that fits returns its length without the zero, so needed < size means the value is
  // complete.
  if (needed < size) return true;
  // Too long for the buffer: take it whole, then cut.
  char* whole = static_cast<char*>(AllocateOrStop(needed));
  DWORD length = GetEnvironmentVariableA(name, whole, needed);
  // A value that changed between the two calls is dropped instead of being used half-read.
  if (length == 0 || length >= needed) whole[0] = 0;
  CopyBounded(value, whole, size);
  FreeMemory(whole);
  return true;
}

bool Win32ScriptHost::ReadProgramFilesDir(char* buffer, size_t size) {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                            "ProgramFilesDir", buffer, size);
}

void Win32ScriptHost::LoadSavedPath(char* path) {
  char name[kMaxPath];
  // The value name is derived from path. path must hold kMaxPath bytes, and it is left as it is
  // when no value was saved.
  SavedPathValueName(path, name, sizeof(name));
  char saved[kMaxPath];
  if (ReadRegistryString(HKEY_CURRENT_USER, kSavedPathKey, name, saved, sizeof(saved))) {
    CopyBounded(path, saved, kMaxPath);
  }
}

void Win32ScriptHost::CurrentFolder(char* buffer, size_t size) {
  if (size == 0) return;
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  // Given too small a buffer, GetCurrentDirectoryA returns the size it needs, so length >= size
  // means nothing usable was written.
  if (length == 0 || length >= size) buffer[0] = 0;
}

void Win32ScriptHost::TempFolder(char* buffer, size_t size) {
  if (size == 0) return;
  DWORD length = GetTempPathA(static_cast<DWORD>(size), buffer);
  if (length == 0 || length >= size) {
    buffer[0] = 0;
    return;
  }
  // Makes sure the folder ends with a backslash, so that names can be appended directly.
  if (*LastCharOf(buffer) != '\\') AppendBounded(buffer, "\\", size);
}

bool Win32ScriptHost::EntryExists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void Win32ScriptHost::SetCaption(void* window, const char* text) {
  // A null window makes SetCaption, SetDestination, AddDestinationChoice and EndDialog do nothing,
  // while AskYesNo shows an unowned box instead.
  if (window != nullptr) SetWindowTextA(AsWindow(window), text);
}

void Win32ScriptHost::SetDestination(void* window, const char* path) {
  if (window != nullptr) SetDlgItemTextA(AsWindow(window), IDC_START_DESTINATION, path);
}

void Win32ScriptHost::AddDestinationChoice(void* window, const char* path) {
  if (window == nullptr) return;
  SendDlgItemMessageA(AsWindow(window), IDC_START_DESTINATION, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(path));
}

bool Win32ScriptHost::AskYesNo(void* window, const char* question, const char* caption) {
  return MessageBoxA(AsWindow(window), question, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32ScriptHost::EndDialog(void* window) {
  if (window != nullptr) ::EndDialog(AsWindow(window), 0);
}

void Win32ScriptHost::RunSetupProgram(const char* commandLine, bool isPresetup) {
  ::RunSetupProgram(commandLine, isPresetup);
}

void Win32ScriptHost::CreateShortcut(const char* const fields[kShortcutFieldCount]) {
  ::CreateShortcut(fields);
}

void Win32ScriptHost::DeleteMatching(const char* mask) {
  char current[kMaxPath];
  // The mask is applied under the current folder; if that folder cannot be read, the folder name
  // is empty.
  CurrentFolder(current, sizeof(current));
  ShellDeleteOperations operations;
  DeleteByMask(current, mask, operations);
}

ScriptHost& DefaultScriptHost() {
  static Win32ScriptHost host;
  return host;
}

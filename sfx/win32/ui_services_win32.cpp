// The user-interface services on Win32: the remembered destination, the shell's
// folder browser, the common file dialog, auto-completion, and the libraries
// the dialogs need. The rich-edit, common-control and common-dialog libraries
// are not imported: they are loaded from the system folder here (the dialog
// library when a file dialog is first needed) and their functions looked up,
// so that nothing beside the installer can stand in for them.
#include <windows.h>
// After windows.h:
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_handle.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "sfx/script_saved_path.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/ui_services.hpp"
#include "sfx/win32/system_library_win32.hpp"

namespace {

// SHAutoComplete's flag for file-system names only.
constexpr DWORD kAutoCompleteFileSystemOnly = 0x00000010;
// Every class of InitCommonControlsEx.
constexpr DWORD kAllCommonControlClasses = 0x7FF;
// The common file dialog's error for a starting name that is not a valid name.
constexpr DWORD kInvalidFileNameError = 0x3002;
// The size of the file dialog's settings that every system accepts.
constexpr DWORD kOldFileDialogSize = 76;

using InitCommonControlsCall = void(WINAPI*)();
struct CommonControlClasses {
  DWORD Size;
  DWORD Classes;
};
using InitCommonControlsExCall = BOOL(WINAPI*)(const CommonControlClasses*);
using AutoCompleteCall = HRESULT(WINAPI*)(HWND, DWORD);
using FileDialogCall = BOOL(WINAPI*)(OPENFILENAMEA*);
using DialogErrorCall = DWORD(WINAPI*)();

HMODULE richEdit1 = nullptr;
HMODULE richEdit2 = nullptr;
IMalloc* shellAllocator = nullptr;
AutoCompleteCall autoComplete = nullptr;
HMODULE commonDialogs = nullptr;

}  // namespace

void SaveDestination(const char* destination) {
  if (!Options.RememberPath || Options.ScriptPath[0] == 0) return;
  char name[kMaxPath];
  SavedPathValueName(Options.ScriptPath, name, sizeof(name));
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSavedPathKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(destination),
                 static_cast<DWORD>(StringLength(destination) + 1));
  RegCloseKey(key);
}

bool ChooseFolder(void* owner, const char* title, char* out) {
  // The shell's allocator, held since LoadUiComponents, frees the result.
  if (shellAllocator == nullptr) return false;
  // The new dialog style needs OLE on this thread.
  HRESULT initialised = OleInitialize(nullptr);
  char displayName[MAX_PATH];
  BROWSEINFOA browse = {};
  browse.hwndOwner = static_cast<HWND>(owner);
  browse.pszDisplayName = displayName;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST items = SHBrowseForFolderA(&browse);
  bool chosen = false;
  if (items != nullptr) {
    // SHGetPathFromIDListA writes at most MAX_PATH bytes, which out holds.
    chosen = SHGetPathFromIDListA(items, out) != FALSE;
    shellAllocator->Free(items);
  }
  if (SUCCEEDED(initialised)) OleUninitialize();
  return chosen;
}

bool ChooseFile(void* owner, const char* title, char* buffer, bool forSaving,
                const char* fileName) {
  if (commonDialogs == nullptr) commonDialogs = LoadSystemLibrary("comdlg32.dll");
  auto runDialog = LibraryFunction<FileDialogCall>(
      commonDialogs, forSaving ? "GetSaveFileNameA" : "GetOpenFileNameA");
  auto dialogError = LibraryFunction<DialogErrorCall>(commonDialogs, "CommDlgExtendedError");
  if (runDialog == nullptr || dialogError == nullptr) return false;

  // Pairs of description and pattern, ended by an empty string.
  char filter[2 * kMaxPath + 300];
  size_t length = 0;
  auto add = [&](const char* text) {
    size_t size = StringLength(text) + 1;
    if (length + size + 1 > sizeof(filter)) return;
    CopyBytes(filter + length, text, size);
    length += size;
  };
  if (fileName != nullptr && fileName[0] != 0 && StringLength(fileName) < kMaxPath) {
    add(fileName);
    add(fileName);
  }
  add(LoadMessage(MsgAllFiles));
  add("*");
  filter[length] = 0;

  char currentFolder[kMaxPath];
  currentFolder[0] = 0;
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = NtMajorVersion() >= 5 ? sizeof(dialog) : kOldFileDialogSize;
  dialog.hwndOwner = static_cast<HWND>(owner);
  dialog.hInstance = GetModuleHandleA(nullptr);
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = buffer;
  dialog.nMaxFile = kMaxPath;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  if (NamePart(buffer) == buffer) {
    DWORD folderLength = GetCurrentDirectoryA(sizeof(currentFolder), currentFolder);
    if (folderLength > 0 && folderLength < sizeof(currentFolder)) {
      dialog.lpstrInitialDir = currentFolder;
    }
  }
  for (int attempt = 0; attempt < 2; attempt++) {
    if (runDialog(&dialog)) return true;
    if (attempt > 0 || dialogError() != kInvalidFileNameError) break;
    buffer[0] = 0;
  }
  return false;
}

void EnableAutoComplete(void* control) {
  if (NtMajorVersion() < 5) return;
  if (autoComplete == nullptr) {
    // Only a copy the process already has: nothing is loaded for this.
    HMODULE shellUtilities = GetModuleHandleA("shlwapi.dll");
    if (shellUtilities == nullptr) return;
    autoComplete = LibraryFunction<AutoCompleteCall>(shellUtilities, "SHAutoComplete");
    if (autoComplete == nullptr) return;
  }
  HWND edit = static_cast<HWND>(control);
  char className[16];
  if (GetClassNameA(edit, className, sizeof(className)) > 0 &&
      CompareNoCase(className, "EDIT") != 0) {
    edit = FindWindowExA(edit, nullptr, "EDIT", nullptr);
  }
  if (edit != nullptr) autoComplete(edit, kAutoCompleteFileSystemOnly);
}

void LoadUiComponents() {
  RestrictLibrarySearch();
  richEdit1 = LoadSystemLibrary("riched32.dll");
  richEdit2 = LoadSystemLibrary("riched20.dll");
  // The common controls stay loaded for the life of the process.
  HMODULE commonControls = LoadSystemLibrary("comctl32.dll");
  // InitCommonControls is exported by ordinal 17.
  auto init = LibraryFunction<InitCommonControlsCall>(commonControls, MAKEINTRESOURCEA(17));
  if (init != nullptr) init();
  auto initEx = LibraryFunction<InitCommonControlsExCall>(commonControls, "InitCommonControlsEx");
  if (initEx != nullptr) {
    CommonControlClasses classes = {sizeof(classes), kAllCommonControlClasses};
    initEx(&classes);
  }
  if (FAILED(SHGetMalloc(&shellAllocator))) shellAllocator = nullptr;
}

void ReleaseUiComponents() {
  if (commonDialogs != nullptr) FreeLibrary(commonDialogs);
  commonDialogs = nullptr;
  if (richEdit1 != nullptr) FreeLibrary(richEdit1);
  if (richEdit2 != nullptr) FreeLibrary(richEdit2);
  richEdit1 = nullptr;
  richEdit2 = nullptr;
  if (shellAllocator != nullptr) shellAllocator->Release();
  shellAllocator = nullptr;
}

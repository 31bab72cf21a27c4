// Shortcuts on Win32: special folders through the shell, link files through
// the shell link object and its persistence interface.
#include <windows.h>

#include "sfx/shortcuts.hpp"
// After windows.h:
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/code_pages.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "sfx/shortcut_maker.hpp"

namespace {

// Units of the link path handed to the persistence interface.
constexpr size_t kLinkPathUnits = 260;

class ShellShortcutMaker final : public ShortcutMaker {
 public:
  bool FileExists(const char* name) override { return ::FileExists(name, nullptr); }
  void FullPathName(const char* name, char* path) override { ::FullPathName(name, path); }
  bool SpecialFolderPath(int kind, char* path) override {
    // path is emptied first. False is returned when the shell does not know the folder, when its
    // path cannot be read, or when that path is empty.
    path[0] = 0;
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, kind, &items) != S_OK || items == nullptr) {
      return false;
    }
    // SHGetPathFromIDListA writes at most MAX_PATH bytes.
    char found[MAX_PATH];
    bool done = SHGetPathFromIDListA(items, found) != FALSE;
    // The item list belongs to the shell's task allocator and is freed whether or not the path was
    // found.
    CoTaskMemFree(items);
    if (done) CopyBounded(path, found, kMaxPath);
    return done && path[0] != 0;
  }
  void MakeFolders(const char* linkPath) override { MakePath(linkPath, nullptr, true); }
  bool CreateShellLink(const char* target, const char* linkPath, const char* description,
                       const char* arguments, const char* iconFile) override;
  void NotifyFolderChanged(const char* folder) override {
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder, nullptr);
  }
};

bool ShellShortcutMaker::CreateShellLink(const char* target, const char* linkPath,
                                         const char* description, const char* arguments,
                                         const char* iconFile) {
  // OleInitialize also succeeds with S_FALSE when OLE is already initialised. Each success needs
  // its own OleUninitialize, so every exit below pairs it.
  HRESULT initialised = OleInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link)))) {
    if (SUCCEEDED(initialised)) OleUninitialize();
    return false;
  }
  link->SetPath(target);
  // A null description becomes an empty one.
  link->SetDescription(description != nullptr ? description : "");
  if (iconFile != nullptr) link->SetIconLocation(iconFile, 0);
  if (arguments != nullptr) link->SetArguments(arguments);
  char folder[kMaxPath];
  CopyBounded(folder, target, sizeof(folder));
  // The working folder is the target's own folder; a bare file name leaves none set.
  RemoveNamePart(folder);
  if (folder[0] != 0) link->SetWorkingDirectory(folder);

  bool saved = false;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    WideChar wide[kLinkPathUnits];
    // IPersistFile::Save takes a wide path. If the conversion fails, the link stays unsaved and
    // the result is false.
    if (AnsiToWide(linkPath, wide, kLinkPathUnits)) {
      saved = SUCCEEDED(file->Save(reinterpret_cast<LPCOLESTR>(wide), TRUE));
    }
    file->Release();
  }
  // Released in reverse order of getting, and before OLE is uninitialised.
  link->Release();
  if (SUCCEEDED(initialised)) OleUninitialize();
  // Only a saved link file counts as success; the results of the setters are not checked.
  return saved;
}

}  // namespace

void CreateShortcut(const char* const fields[kShortcutFieldCount]) {
  ShellShortcutMaker maker;
  CreateShortcutWith(maker, fields);
}

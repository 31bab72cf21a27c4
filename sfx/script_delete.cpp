// The Delete command of the script.
#include "sfx/script_delete.hpp"

#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

// A drive or share root: a path shorter than 4 characters, or one not longer
// than its root part.
bool IsRootFolder(const char* folder) {
  size_t length = StringLength(folder);
  if (length < 4) return true;
  char root[kMaxPath];
  PathRoot(folder, root, sizeof(root));
  return root[0] != 0 && length <= StringLength(root);
}

}  // namespace

void DeleteByMask(const char* currentFolder, const char* mask, DeleteOperations& operations) {
  bool wildcards = HasWildcards(mask, nullptr);
  bool root = IsRootFolder(currentFolder);
  FileFinder finder;
  finder.SetMask(mask);
  FoundEntry entry;
  while (finder.Next(&entry)) {
    const char* name = entry.Name;
    // Never sweep the folders of a whole drive with a wildcard.
    if (entry.IsDir && root && wildcards) break;
    ClearAttributes(name, nullptr);
    if (entry.IsDir && NtMajorVersion() != 4) operations.DeleteTree(name);
    if (!FileExists(name, nullptr) || DeleteByName(name, nullptr)) continue;
    // Room for ".<n>.tmp": a name cut by the formatter could never become free.
    if (StringLength(name) + 16 >= kMaxPath) continue;
    char temporary[kMaxPath];
    for (int n = 0;; n++) {
      FormatText(temporary, sizeof(temporary), "%s.%d.tmp", name, n);
      if (!FileExists(temporary, nullptr)) break;
    }
    if (operations.Rename(name, temporary) && NtMajorVersion() != 0) {
      operations.DeleteAtRestart(temporary);
    }
  }
}

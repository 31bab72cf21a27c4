// Removing the temporary folder of a run.
#include "sfx/temp_folder.hpp"

#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "sfx/sfx_options.hpp"

const char kTempFolderNamePrefix[] = "ZofSFX";

bool IsTempFolderName(const char* folder) {
  const char* name = NamePart(folder);
  size_t prefixLength = StringLength(kTempFolderNamePrefix);
  return StringLength(name) >= prefixLength &&
         CompareNoCaseN(name, kTempFolderNamePrefix, prefixLength) == 0;
}

void DeleteTempFolderWith(TempFolderOperations& operations, bool declined) {
  char folder[kMaxPath];
  operations.CurrentFolder(folder, sizeof(folder));
  if (declined || folder[0] == 0 || !IsTempFolderName(folder)) return;
  // A folder cannot be removed while it is the current one.
  operations.SetCurrentFolder("..");
  operations.DeleteTree(folder);
}

void DeleteTempFolder() {
  if (!Options.UseTempFolder) return;
  DeleteTempFolderWith(DefaultTempFolderOperations(), Options.TempModeDeclined);
}

// Removing the temporary folder of a run.
#include "sfx/temp_folder.hpp"

#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"
#include "sfx/sfx_options.hpp"

namespace {

constexpr int kRetryPause = 100;  // milliseconds
constexpr int kRetryCount = 20;

}  // namespace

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
  // A console host may still hold the folder as its current folder for a
  // moment after the setup program has ended.
  for (int n = 0; n < kRetryCount && operations.Exists(folder); ++n) {
    operations.Pause(kRetryPause);
    operations.DeleteTree(folder);
  }
}

void DeleteTempFolder() {
  if (!Options.UseTempFolder) return;
  DeleteTempFolderWith(DefaultTempFolderOperations(), Options.TempModeDeclined);
}

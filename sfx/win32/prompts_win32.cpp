// The prompt dialogs on Win32. Placeholders until the dialogs are built: the
// licence is accepted, nothing is replaced, no password and no next volume.
#include "sfx/prompts.hpp"

bool RunLicenseDialog(void*) {
  return true;
}

char AskOverwriteDialog(char*, size_t, uint32_t, int64_t) {
  return 'N';
}

bool AskPasswordDialog(int, const char*, char* buffer, size_t size) {
  if (size > 0) buffer[0] = 0;
  return false;
}

bool AskNextVolumeDialog(char*, size_t) {
  return false;
}

// Where remembered destinations live: one string value per script path under
// the user's key below.
#pragma once
#include <cstddef>

// The key under HKEY_CURRENT_USER.
extern const char kSavedPathKey[];

// The value name for a script path: the path with every ':', '\' and '/'
// replaced by '%' (double-byte characters are kept whole). Cut to size - 1.
void SavedPathValueName(const char* scriptPath, char* name, size_t size);

// Value names of remembered destinations.
#include "sfx/script_saved_path.hpp"

#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

const char kSavedPathKey[] = "Software\\Ombrix SFX";

// Copies whole characters through StepChar, so the cut never splits a double-byte character. Only
// single-byte ':', '\' and '/' become '%', so "C:\Apps/x" gives "C%%Apps%x".
void SavedPathValueName(const char* scriptPath, char* name, size_t size) {
  if (size == 0) return;
  size_t length = 0;
  const char* p = scriptPath;
  while (*p != 0) {
    const char* next = StepChar(p);
    size_t step = static_cast<size_t>(next - p);
    if (length + step >= size) break;
    if (step == 1 && (*p == ':' || *p == '\\' || *p == '/')) {
      name[length++] = '%';
      p++;
    } else {
      while (p < next) name[length++] = *p++;
    }
  }
  name[length] = 0;
}

// Shortcuts on Win32. Placeholder: nothing is created yet.
#include "sfx/shortcuts.hpp"

void CreateShortcut(const char* const[kShortcutFieldCount]) {}

// Shortcuts asked for by the script's Shortcut command.
#pragma once
#include "sfx/script_host.hpp"

// Creates the shortcut described by the six fields of a Shortcut value.
void CreateShortcut(const char* const fields[kShortcutFieldCount]);

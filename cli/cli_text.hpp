// Text helpers of the zof commands: the name of an entry and
// the escaped form of any text for the terminal.
#pragma once
#include <string>

#include "archive/block_headers.hpp"
#include "pack/entry_name.hpp"

// The entry's name for the terminal: its UTF-16 form when it has one, else the
// stored OEM name converted to the ANSI code page.
std::string DisplayName(const FileHeader& header);
// The text as it may reach the terminal: control characters (C0, DEL and C1)
// and bytes that are not UTF-8 become escapes (\x1b, \x80, \u009b), so that
// a name or a comment cannot move the cursor, ring the bell or rewrite the
// screen. A byte that stood escaped in a name (U+DC80..U+DCFF) is shown as
// that byte's escape. keepLines keeps line breaks (LF, CR LF) and tabs.
std::string Printable(const std::string& text, bool keepLines = false);

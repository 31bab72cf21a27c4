// Text helpers of the zof commands: the name of an entry and
// the escaped form of any text for the terminal.
#pragma once
#include <string>

#include "archive/block_headers.hpp"
#include "pack/entry_name.hpp"

// An archived name ('\' between folders) as this system writes paths: with
// '/' on POSIX, unchanged on Windows.
std::string ShownName(const std::string& archived);
// The entry's name for the terminal: its UTF-16 form when it has one, else the
// stored OEM name converted to the ANSI code page; see ShownName.
std::string DisplayName(const FileHeader& header);
// The text as it may reach the terminal: control characters (C0, DEL and C1)
// and bytes that are not UTF-8 become escapes (\x1b, \x80, \u009b), so that
// a name or a comment cannot move the cursor, ring the bell or rewrite the
// screen. A byte that stood escaped in a name (U+DC80..U+DCFF) is shown as
// that byte's escape. A backslash is doubled unless it ends the text or plain
// ASCII other than 'x', 'u' and '\' follows it, so that the text "\x1b"
// shows as \\x1b, never as the escape of ESC, while Windows paths keep their
// single backslashes. keepLines keeps line breaks (LF, CR LF) and tabs.
std::string Printable(const std::string& text, bool keepLines = false);

// Text helpers of the zof commands: UTF-16 to UTF-8 and the printable form of
// an entry name.
#pragma once
#include <string>

#include "archive/block_headers.hpp"

std::string Utf16ToUtf8(const WideChar* text);
// The entry's name for the terminal: its UTF-16 form when it has one, else the
// stored OEM name converted to the ANSI code page.
std::string DisplayName(const FileHeader& header);

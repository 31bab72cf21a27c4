// Making room for an output: asking before an existing file or folder is
// replaced (with a rename as the way out), the short-name fix, and creating the
// output file.
#pragma once
#include <cstdint>

#include "platform/text_types.hpp"

class FileHandle;

// Creates outputFile under name (wideName when not empty) after the replace
// rules, or, without an output file, clears the name for a folder. name and
// wideName are kMaxPath buffers: a rename changes name in place and empties
// wideName. userRejected is set when the user chose to keep what is there.
// A cancel ends the process (UserBreak).
bool CreateOutput(FileHandle* outputFile, char* name, WideChar* wideName, uint32_t dosTime,
                  int64_t size, bool* userRejected);

// When name is only the 8.3 alias of a file with another long name, gives that
// file a new alias so that name is free. True when it moved the file.
bool FreeShortNameClash(const char* name, const WideChar* wideName);

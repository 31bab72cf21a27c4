// Opening an existing file on POSIX, as NativeOpenFile does (directories
// refused, FIFOs opened without waiting), handing back what fstat told of it
// so that a caller who wants to know needs no second look.
#pragma once
#include <sys/stat.h>

#include "platform/native_calls.hpp"

// The descriptor, or -1 (errno set).
int OpenExistingFile(NativeName name, bool update, struct stat* st);

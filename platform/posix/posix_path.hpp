// The system-call boundary of the POSIX build. Internal paths use '\' as the
// separator (as on Windows); here every '\' becomes '/', so a Linux name that
// contains a '\' cannot be addressed. Narrow names are UTF-8 (the ANSI code
// page of this build); wide names are converted from UTF-16 to UTF-8.
#pragma once
#include <cstddef>

#include "platform/native_calls.hpp"

// Room for 1023 UTF-16 units as UTF-8.
constexpr size_t kPosixPathSize = 4 * 1024;

// False when the name does not fit or cannot be converted.
bool ToPosixPath(NativeName name, char* path, size_t size);

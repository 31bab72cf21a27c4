// The unit tests are linked with the libraries of ZOF_ALL_LIBS, which do not
// hold the driver library zof_sfx; the tests of the script compile its sources
// in directly. Once the driver library is linked too, the linker takes these
// definitions and leaves the library's copies of the same files out.
#pragma once
#include "../../sfx/script.cpp"
#include "../../sfx/posix/script_host_posix.cpp"
#include "../../sfx/script_host.cpp"
#include "../../sfx/script_reader.cpp"
#include "../../sfx/script_saved_path.cpp"
#include "../../sfx/sfx_options.cpp"

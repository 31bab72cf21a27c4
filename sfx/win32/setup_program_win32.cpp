// Setup programs on Win32. Placeholder: nothing is started yet.
#include "sfx/setup_program.hpp"

void RunSetupProgram(const char*, bool) {}

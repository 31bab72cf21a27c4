// The module's command-line switches: -d<path>, -p<password>, -s, -s1, -s2,
// -sp<parameters>, -el (also with '/', letters in any case).
#pragma once

// Fills Options from the whole command line (program name first). Unknown
// tokens are ignored without a message; a later switch overrides an earlier one.
void ParseCommandLine(const char* text);

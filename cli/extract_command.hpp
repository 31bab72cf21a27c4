// zof x and zof t.
#pragma once
#include <string>
#include <vector>

// args: the arguments after the command letter. Returns the process exit code
// (an ExitCode value).
int RunExtractCommand(bool testOnly, const std::vector<std::string>& args);

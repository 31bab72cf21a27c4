// zof a: creates an archive (optionally behind an SFX module) from files and
// folders.
#pragma once
#include <string>
#include <vector>

int RunAddCommand(const std::vector<std::string>& args);

// The path zof was started as (argv[0]); the default SFX module is looked for
// beside it.
extern std::string ProgramPath;

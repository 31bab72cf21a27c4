// zof d: deletes entries from an archive.
#pragma once
#include <string>
#include <vector>

int RunDeleteCommand(const std::vector<std::string>& args);

// zof l: lists the entries and shows the comment of an archive.
#pragma once
#include <string>
#include <vector>

int RunListCommand(const std::vector<std::string>& args);

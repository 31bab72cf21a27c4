// A NodeInfo from what stat, lstat or fstat told (shared by the node
// look-ups and the directory search, which fills one as it goes).
#pragma once
#include <sys/stat.h>

#include "platform/file_node.hpp"

void NodeFromStat(const struct stat& st, NodeInfo* info);

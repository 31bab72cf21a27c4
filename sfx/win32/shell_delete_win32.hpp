// Deleting a folder tree (or a file) through the shell.
#pragma once

// Deletes path with everything in it: silently, without confirmation or error
// messages, not to the recycle bin. A relative path is taken from the current
// folder.
void ShellDeleteTree(const char* path);

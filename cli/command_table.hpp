// The commands of zof. A command is one row of the table in command_table.cpp:
// its letter, a one-line summary, its usage text and the function that runs it.
#pragma once
#include <string>
#include <vector>

struct CliCommand {
  const char* Name;
  const char* Summary;
  const char* Usage;  // the lines of "zof help" for this command
  // args: the arguments after the command name. Returns the exit code.
  int (*Run)(const std::vector<std::string>& args);
};

const std::vector<CliCommand>& Commands();
const CliCommand* FindCommand(const std::string& name);

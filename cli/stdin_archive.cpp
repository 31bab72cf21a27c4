// The temporary copy of an archive read from stdin.
#include "cli/stdin_archive.hpp"

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "cli/terminal.hpp"
#include "platform/file_node.hpp"

bool StdinArchive::Spool(std::string& error) {
  if (IsTerminal(stdin)) {
    error = "the archive is to come on stdin, which is a terminal; pipe or redirect it";
    return false;
  }
  std::error_code failure;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failure);
  if (failure) {
    error = "no temporary folder for the archive from stdin: " + failure.message();
    return false;
  }
  // A fresh name that nobody can guess ahead; Create makes a new file and
  // never writes through what stands under the name.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && !copy_.IsOpen(); ++attempt) {
    char name[40];
    std::snprintf(name, sizeof(name), "zof-stdin-%08x%08x.zof", random(), random());
    const std::string candidate = (folder / name).string();
    if (candidate.size() >= kMaxPath) break;
    if (FileExists(candidate.c_str(), nullptr)) continue;
    copy_.ReportErrors = true;
    if (copy_.Create(candidate.c_str(), nullptr)) path_ = candidate;
  }
  if (!copy_.IsOpen()) {
    error = "cannot create a temporary file for the archive from stdin in " + folder.string();
    return false;
  }
  SetBinaryMode(stdin);
  std::vector<uint8_t> buffer(1 << 16);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
    copy_.Write(buffer.data(), static_cast<int>(got));  // a failure ends the process
  }
  if (std::ferror(stdin)) {
    error = "read error on stdin";
    return false;
  }
  // Reopened for reading only, so that the reader may open it too (Windows
  // shares a file being written with no second reader); still deleted by
  // this handle at the end or on an interrupt.
  copy_.Close();
  if (!copy_.Open(path_.c_str(), nullptr)) {
    DeleteByName(path_.c_str(), nullptr);
    error = "cannot read back the temporary copy of stdin";
    return false;
  }
  copy_.CreatedHere = true;
  return true;
}

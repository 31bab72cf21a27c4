// An archive that comes on stdin ("zof l -", "zof t -", "zof x -"): the reader
// seeks, so stdin is first copied into a temporary file. The copy is deleted
// when the object goes and, by the interrupt handling, on Ctrl-C.
#pragma once
#include <string>

#include "platform/file_handle.hpp"

// How the archive is named in messages when it comes on stdin.
constexpr const char kStdinName[] = "stdin";

class StdinArchive {
 public:
  StdinArchive() = default;
  StdinArchive(const StdinArchive&) = delete;
  StdinArchive& operator=(const StdinArchive&) = delete;

  // Copies stdin up to its end into a new file in the temporary folder;
  // false with error set when that failed.
  bool Spool(std::string& error);
  // The copy's path (empty before Spool).
  const std::string& Path() const { return path_; }

 private:
  // Open while the copy exists, marked as created here, so that its handle
  // (and an interrupt) deletes it.
  FileHandle copy_;
  std::string path_;
};

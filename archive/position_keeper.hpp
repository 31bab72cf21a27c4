// Remembers a file position and returns to it when destroyed, unless the file
// was closed (or switched to another volume) in between.
#pragma once
#include <cstdint>

#include "platform/file_handle.hpp"

class PositionKeeper {
 public:
  explicit PositionKeeper(FileHandle& file)
      : file_(file), position_(file.Tell()), closeTally_(file.CloseTally) {}
  ~PositionKeeper() { Restore(); }
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

  void Restore() {
    if (file_.CloseTally == closeTally_ && file_.IsOpen()) file_.Seek(position_, SeekOrigin::Begin);
  }

 private:
  FileHandle& file_;
  int64_t position_;
  uint32_t closeTally_;
};

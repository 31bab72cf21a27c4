// Where the archive writer puts its bytes: a file or a memory buffer. Both can
// seek back, so a header can be rewritten once its entry's data is known.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_handle.hpp"

class ArchiveOutput {
 public:
  virtual ~ArchiveOutput() = default;
  virtual void Write(const void* data, size_t size) = 0;
  virtual uint64_t Tell() = 0;
  virtual void Seek(uint64_t position) = 0;
  // Drops every byte behind the current position.
  virtual void Truncate() = 0;
  // False once a write or seek failed.
  virtual bool Ok() const = 0;
};

class MemoryArchiveOutput : public ArchiveOutput {
 public:
  void Write(const void* data, size_t size) override;
  uint64_t Tell() override { return position_; }
  void Seek(uint64_t position) override { position_ = position; }
  void Truncate() override { Bytes.resize(static_cast<size_t>(position_)); }
  bool Ok() const override { return true; }

  std::vector<uint8_t> Bytes;

 private:
  uint64_t position_ = 0;
};

// Creates a file under a free name beside path (path.N plus suffix), in name;
// false when none could be made.
bool CreateBeside(const std::string& path, const char* suffix, FileHandle& file, std::string& name);

// An archive file that appears only when it is complete: the bytes go to a
// temporary file beside the final name, and Commit renames it into place
// (replacing an older file of that name). Until then the final name is not
// touched. The temporary file is written through the platform's file layer:
// a write that fails ends the process with the write error, and that, an
// interrupt (see platform/interrupt.hpp) or an object that goes uncommitted
// deletes the temporary file.
//
// Writes are gathered in a buffer of kBufferSize bytes: an archive of many
// small entries would otherwise cost several system calls per entry. A
// header rewritten while its bytes are still in the buffer is rewritten
// there.
class FileArchiveOutput : public ArchiveOutput {
 public:
  // Creates the temporary file; Ok() tells whether that worked.
  explicit FileArchiveOutput(const std::string& path);
  void Write(const void* data, size_t size) override;
  uint64_t Tell() override;
  void Seek(uint64_t position) override;
  void Truncate() override;
  bool Ok() const override { return file_.IsOpen(); }
  // Closes the file and renames it to the final name; false (and the
  // temporary file gone) when that failed.
  bool Commit();
  const std::string& TemporaryName() const { return temporary_; }
  // Hands every byte written so far, from the start, to sink in pieces (for
  // an archive that goes to a stream once complete; the file stays
  // uncommitted; nothing is written after it). False when reading back
  // failed or sink returned false.
  bool CopyTo(const std::function<bool(const uint8_t* data, size_t size)>& sink);

  static constexpr size_t kBufferSize = size_t(1) << 20;

 private:
  // Writes the buffered bytes at bufferStart_ (where the file stands).
  void Flush();

  std::string path_;
  std::string temporary_;
  FileHandle file_;
  std::vector<uint8_t> buffer_;  // bytes from bufferStart_ on, not yet in the file
  uint64_t bufferStart_ = 0;     // the file position, where buffer_ belongs
  uint64_t position_ = 0;        // where the next Write goes
};

// Where the archive writer puts its bytes: a file, a memory buffer or a set
// of volumes (pack/volume_output.hpp). The writer hands every block after the
// main header over as a block: its header in plain form first, then its data;
// once the data is known it may give the header again in its final form (the
// same length). The plain outputs seal the header (see HeaderSealing) and
// write it, and seek back to rewrite it; the volume output makes a header for
// every part of a block that it cuts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/format.hpp"
#include "platform/file_handle.hpp"

// How block headers after the main header stand in the archive: as they are,
// or, when headers are encrypted, as a salt followed by the header encrypted
// under a key derived from the password and that salt (the new key hashing).
struct HeaderSealing {
  const char* Password = nullptr;  // null or empty: headers stay plain
  bool Encrypts() const { return Password != nullptr && Password[0] != 0; }
  // The bytes a header of headerSize bytes takes in the archive.
  size_t SealedSize(size_t headerSize) const;
  // salt: used only when encrypting.
  std::vector<uint8_t> Seal(const std::vector<uint8_t>& header,
                            const uint8_t salt[kSaltSize]) const;
};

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

  // Starts a block: its plain header, sealed under salt when headers are
  // encrypted (null: a fresh one). The block's data follows through Write.
  virtual void StartBlock(const std::vector<uint8_t>& header, const uint8_t* salt);
  // Ends the block started last, once its data is written, with the final
  // form of its header (the same length as the first form).
  virtual void EndBlock(const std::vector<uint8_t>& header);
  // Drops the block started last with everything written since.
  virtual void DropBlock();
  void SetHeaderSealing(const HeaderSealing& sealing) { sealing_ = sealing; }

 protected:
  HeaderSealing sealing_;

 private:
  uint64_t blockStart_ = 0;
  std::vector<uint8_t> blockHeader_;
  uint8_t blockSalt_[kSaltSize] = {};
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
  // Writes the buffered bytes out and hands the buffer over, empty, with its
  // memory (a volume that is full passes it on to the next one); a later
  // write makes a new one. UseBuffer takes such a buffer before the first write.
  std::vector<uint8_t> TakeBuffer();
  void UseBuffer(std::vector<uint8_t>&& buffer);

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

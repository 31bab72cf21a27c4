// Where the archive writer puts its bytes: a file or a memory buffer. Both can
// seek back, so a header can be rewritten once its entry's data is known.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ArchiveOutput {
 public:
  virtual ~ArchiveOutput() = default;
  virtual void Write(const void* data, size_t size) = 0;
  virtual uint64_t Tell() = 0;
  virtual void Seek(uint64_t position) = 0;
  // False once a write or seek failed.
  virtual bool Ok() const = 0;
};

class MemoryArchiveOutput : public ArchiveOutput {
 public:
  void Write(const void* data, size_t size) override;
  uint64_t Tell() override { return position_; }
  void Seek(uint64_t position) override { position_ = position; }
  bool Ok() const override { return true; }

  std::vector<uint8_t> Bytes;

 private:
  uint64_t position_ = 0;
};

class FileArchiveOutput : public ArchiveOutput {
 public:
  // Creates (truncates) the file; Ok() tells whether that worked.
  explicit FileArchiveOutput(const std::string& path);
  ~FileArchiveOutput() override;
  void Write(const void* data, size_t size) override;
  uint64_t Tell() override;
  void Seek(uint64_t position) override;
  bool Ok() const override { return file_ != nullptr && ok_; }
  // Flushes and closes; false when that failed.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool ok_ = true;
};

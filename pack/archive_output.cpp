// File and memory outputs of the archive writer.
#include "pack/archive_output.hpp"

#include <cstring>

#ifdef _WIN32
#define ZOF_FTELL _ftelli64
#define ZOF_FSEEK _fseeki64
using FileOffset = long long;
#else
#define ZOF_FTELL ftello
#define ZOF_FSEEK fseeko
using FileOffset = off_t;
#endif

void MemoryArchiveOutput::Write(const void* data, size_t size) {
  if (size == 0) return;
  size_t end = static_cast<size_t>(position_) + size;
  if (end > Bytes.size()) Bytes.resize(end);
  std::memcpy(Bytes.data() + position_, data, size);
  position_ = end;
}

FileArchiveOutput::FileArchiveOutput(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w+b");
}

FileArchiveOutput::~FileArchiveOutput() {
  Close();
}

void FileArchiveOutput::Write(const void* data, size_t size) {
  if (file_ == nullptr || size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) ok_ = false;
}

uint64_t FileArchiveOutput::Tell() {
  if (file_ == nullptr) return 0;
  return static_cast<uint64_t>(ZOF_FTELL(file_));
}

void FileArchiveOutput::Seek(uint64_t position) {
  if (file_ == nullptr) return;
  if (ZOF_FSEEK(file_, static_cast<FileOffset>(position), SEEK_SET) != 0) ok_ = false;
}

bool FileArchiveOutput::Close() {
  if (file_ == nullptr) return ok_;
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
  return ok_;
}

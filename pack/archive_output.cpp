// File and memory outputs of the archive writer.
#include "pack/archive_output.hpp"

#include <cstring>

#include "platform/file_node.hpp"

namespace {

// The most bytes of one platform write.
constexpr size_t kWriteChunk = size_t(1) << 30;

}  // namespace

void MemoryArchiveOutput::Write(const void* data, size_t size) {
  if (size == 0) return;
  size_t end = static_cast<size_t>(position_) + size;
  if (end > Bytes.size()) Bytes.resize(end);
  std::memcpy(Bytes.data() + position_, data, size);
  position_ = end;
}

FileArchiveOutput::FileArchiveOutput(const std::string& path) : path_(path) {
  if (path.size() + 16 >= kMaxPath) return;
  // A free name beside the final one; Create never writes through a link
  // that may stand under it.
  for (int number = 0; number < 1000; ++number) {
    temporary_ = path + "." + std::to_string(number) + ".zoftmp";
    if (FileExists(temporary_.c_str(), nullptr)) continue;
    file_.ReportErrors = true;
    if (!file_.Create(temporary_.c_str(), nullptr)) break;
    return;
  }
  temporary_.clear();
}

void FileArchiveOutput::Write(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0 && file_.IsOpen()) {
    const size_t chunk = size < kWriteChunk ? size : kWriteChunk;
    file_.Write(bytes, static_cast<int>(chunk));
    bytes += chunk;
    size -= chunk;
  }
}

uint64_t FileArchiveOutput::Tell() {
  return file_.IsOpen() ? static_cast<uint64_t>(file_.Tell()) : 0;
}

void FileArchiveOutput::Seek(uint64_t position) {
  if (file_.IsOpen()) file_.Seek(static_cast<int64_t>(position), SeekOrigin::Begin);
}

bool FileArchiveOutput::Commit() {
  if (!file_.IsOpen()) return false;
  file_.Close();
  if (ReplaceByName(temporary_.c_str(), nullptr, path_.c_str(), nullptr)) return true;
  DeleteByName(temporary_.c_str(), nullptr);
  return false;
}

// File and memory outputs of the archive writer.
#include "pack/archive_output.hpp"

#include <cstring>

#include "pack/entry_cipher.hpp"
#include "platform/file_node.hpp"
#include "platform/interrupt.hpp"

namespace {

// The most bytes of one platform write.
constexpr size_t kWriteChunk = size_t(1) << 30;

}  // namespace

size_t HeaderSealing::SealedSize(size_t headerSize) const {
  return Encrypts() ? EncryptedHeaderSize(headerSize) : headerSize;
}

std::vector<uint8_t> HeaderSealing::Seal(const std::vector<uint8_t>& header,
                                         const uint8_t salt[kSaltSize]) const {
  // The main header's cipher version is 36: the new key hashing.
  return Encrypts() ? EncryptHeader(header, Password, salt, true) : header;
}

void ArchiveOutput::StartBlock(const std::vector<uint8_t>& header, const uint8_t* salt) {
  blockStart_ = Tell();
  blockHeader_ = header;
  if (salt != nullptr) {
    std::memcpy(blockSalt_, salt, kSaltSize);
  } else if (sealing_.Encrypts()) {
    RandomSalt(blockSalt_);
  }
  const std::vector<uint8_t> sealed = sealing_.Seal(header, blockSalt_);
  Write(sealed.data(), sealed.size());
}

void ArchiveOutput::EndBlock(const std::vector<uint8_t>& header) {
  if (header == blockHeader_) return;
  blockHeader_ = header;
  // An encrypted header is rewritten under the same salt.
  const uint64_t end = Tell();
  Seek(blockStart_);
  const std::vector<uint8_t> sealed = sealing_.Seal(header, blockSalt_);
  Write(sealed.data(), sealed.size());
  Seek(end);
}

void ArchiveOutput::DropBlock() {
  Seek(blockStart_);
  Truncate();
}

void MemoryArchiveOutput::Write(const void* data, size_t size) {
  if (size == 0) return;
  size_t end = static_cast<size_t>(position_) + size;
  if (end > Bytes.size()) Bytes.resize(end);
  std::memcpy(Bytes.data() + position_, data, size);
  position_ = end;
}

bool CreateBeside(const std::string& path, const char* suffix, FileHandle& file,
                  std::string& name) {
  if (path.size() + 8 + std::strlen(suffix) >= kMaxPath) return false;
  // Create never writes through a link that may stand under the name.
  for (int number = 0; number < 1000; ++number) {
    name = path + "." + std::to_string(number) + suffix;
    if (FileExists(name.c_str(), nullptr)) continue;
    // An interrupt between the creation and the file's entry in the table
    // would leave the file behind.
    InterruptHold hold;
    if (!file.Create(name.c_str(), nullptr)) break;
    return true;
  }
  name.clear();
  return false;
}

FileArchiveOutput::FileArchiveOutput(const std::string& path) : path_(path) {
  file_.ReportErrors = true;
  CreateBeside(path, ".zoftmp", file_, temporary_);
}

void FileArchiveOutput::Write(const void* data, size_t size) {
  if (!file_.IsOpen() || size == 0) return;
  // Only a write that continues or overlaps the buffered bytes joins them.
  if (position_ < bufferStart_ || position_ > bufferStart_ + buffer_.size()) {
    Flush();
    file_.Seek(static_cast<int64_t>(position_), SeekOrigin::Begin);
    bufferStart_ = position_;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const size_t offset = static_cast<size_t>(position_ - bufferStart_);
  const size_t end = offset + size;
  if (end <= kBufferSize) {
    if (end > buffer_.size()) buffer_.resize(end);
    std::memcpy(buffer_.data() + offset, bytes, size);
    position_ += size;
    if (buffer_.size() == kBufferSize) Flush();
    return;
  }
  // A large write: what overlaps the buffer goes into it, the buffer to the
  // file and the rest straight after it.
  const size_t inBuffer = offset < buffer_.size() ? buffer_.size() - offset : 0;
  const size_t overlap = inBuffer < size ? inBuffer : size;
  std::memcpy(buffer_.data() + offset, bytes, overlap);
  Flush();
  bytes += overlap;
  size -= overlap;
  position_ += overlap;
  while (size > 0 && file_.IsOpen()) {
    const size_t chunk = size < kWriteChunk ? size : kWriteChunk;
    file_.Write(bytes, static_cast<int>(chunk));
    bytes += chunk;
    size -= chunk;
    position_ += chunk;
  }
  bufferStart_ = position_;
}

void FileArchiveOutput::Flush() {
  if (!buffer_.empty() && file_.IsOpen()) {
    file_.Write(buffer_.data(), static_cast<int>(buffer_.size()));
  }
  bufferStart_ += buffer_.size();
  buffer_.clear();
}

uint64_t FileArchiveOutput::Tell() {
  return file_.IsOpen() ? position_ : 0;
}

void FileArchiveOutput::Seek(uint64_t position) {
  if (file_.IsOpen()) position_ = position;
}

void FileArchiveOutput::Truncate() {
  if (!file_.IsOpen()) return;
  Flush();
  file_.Seek(static_cast<int64_t>(position_), SeekOrigin::Begin);
  file_.Truncate();
  bufferStart_ = position_;
}

bool FileArchiveOutput::Commit() {
  if (!file_.IsOpen()) return false;
  Flush();
  // A write the system had deferred can still fail at the close.
  if (file_.Close() && ReplaceByName(temporary_.c_str(), nullptr, path_.c_str(), nullptr))
    return true;
  DeleteByName(temporary_.c_str(), nullptr);
  return false;
}

std::vector<uint8_t> FileArchiveOutput::TakeBuffer() {
  Flush();
  std::vector<uint8_t> taken;
  taken.swap(buffer_);
  return taken;
}

void FileArchiveOutput::UseBuffer(std::vector<uint8_t>&& buffer) {
  if (!buffer_.empty()) return;
  buffer_ = std::move(buffer);
  buffer_.clear();
}

bool FileArchiveOutput::CopyTo(const std::function<bool(const uint8_t* data, size_t size)>& sink) {
  if (!file_.IsOpen()) return false;
  Flush();
  if (!file_.Seek(0, SeekOrigin::Begin)) return false;
  std::vector<uint8_t> buffer(size_t(1) << 20);
  for (;;) {
    const int got = file_.Read(buffer.data(), static_cast<int>(buffer.size()));
    if (got < 0) return false;
    if (got == 0) return true;
    if (!sink(buffer.data(), static_cast<size_t>(got))) return false;
  }
}

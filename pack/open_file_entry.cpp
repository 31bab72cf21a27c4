// A file from disk as an entry, checked after reading.
#include "pack/open_file_entry.hpp"

#include <algorithm>

namespace {

// The most bytes of one platform read.
constexpr size_t kMaxRead = size_t(1) << 30;

}  // namespace

OpenFileResult AddOpenFile(ArchiveWriter& writer, const EntryInfo& info, FileHandle& file,
                           const NodeInfo& opened, EntryEncoder* encoder) {
  const EntryReader read = [&file](uint8_t* buffer, size_t size) -> int64_t {
    return file.Read(buffer, static_cast<int>(std::min(size, kMaxRead)));
  };
  const EntryRewind rewind = [&file]() { return file.Seek(0, SeekOrigin::Begin); };
  if (!writer.AddFile(info, opened.Size, read, encoder, rewind)) {
    return OpenFileResult::SizeDiffers;
  }
  NodeInfo after;
  if (!LookUpOpenNode(file, &after) || after.Size != opened.Size ||
      after.ModificationTime != opened.ModificationTime) {
    return OpenFileResult::Changed;
  }
  return OpenFileResult::Stored;
}

// A file from disk as an entry, checked after reading.
#include "pack/open_file_entry.hpp"

#include <algorithm>

namespace {

// The most bytes of one platform read.
constexpr size_t kMaxRead = size_t(1) << 30;

}  // namespace

OpenFileResult AddOpenFile(ArchiveWriter& writer, const EntryInfo& info, FileHandle& file,
                           const NodeInfo& opened, EntryEncoder* encoder) {
  // A regular file gives fewer bytes than asked only at its end, so the read
  // that would say so is saved (a file that grows after it is told by the
  // look at the file afterwards).
  bool atEnd = false;
  const EntryReader read = [&file, &atEnd](uint8_t* buffer, size_t size) -> int64_t {
    if (atEnd) return 0;
    const int want = static_cast<int>(std::min(size, kMaxRead));
    const int got = file.Read(buffer, want);
    if (got >= 0 && got < want) atEnd = true;
    return got;
  };
  const EntryRewind rewind = [&file, &atEnd]() {
    atEnd = false;
    return file.Seek(0, SeekOrigin::Begin);
  };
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

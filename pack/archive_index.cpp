// Indexing an archive for an update: one walk over its blocks.
#include "pack/archive_index.hpp"

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

namespace {

// Returns the stored UTF-16 name when the entry flags one and it is not empty; otherwise it
// converts the stored name from OEM to ANSI to wide, and gives an empty string if the last
// conversion fails.
std::u16string EntryName(const FileHeader& header) {
  WideChar wide[kMaxPath];
  if (header.HasFlag(FileUnicodeName) && header.WideName[0] != 0) {
    return std::u16string(header.WideName);
  }
  char ansi[kMaxPath];
  OemToAnsi(header.Name, ansi, sizeof(ansi));
  if (!AnsiToWide(ansi, wide, kMaxPath)) return std::u16string();
  return std::u16string(wide);
}

// A block counts as a trailer if its type is either trailer type, or if it is a service sub-block
// named kTrailerBlockName.
bool IsTrailer(const ArchiveReader& reader) {
  return reader.CurrentType == kTrailerType || reader.CurrentType == kTrailerType2 ||
         (reader.CurrentType == kServiceType &&
          StringCompare(reader.Service.Name, kTrailerBlockName) == 0);
}

}  // namespace

bool ArchiveIndex::Solid() const {
  return (MainFlags & MainSolid) != 0;
}

bool ArchiveIndex::HeadersEncrypted() const {
  return (MainFlags & MainHeadersEncrypted) != 0;
}

bool ArchiveIndex::AnyEncrypted() const {
  for (const IndexedEntry& entry : Entries) {
    if (entry.Encrypted) return true;
  }
  return false;
}

IndexProblem ReadArchiveIndex(ArchiveReader& reader, ArchiveIndex& index) {
  // The index is cleared first, so after an early return it holds only the blocks read before the
  // problem.
  index = ArchiveIndex();
  index.SfxOffset = reader.SfxOffset;
  index.MainFlags = reader.Main.BlockFlags;
  index.HeaderCipherVersion = reader.Main.HeaderCipherVersion;
  if (reader.IsVolume) return IndexProblem::Volume;
  const int64_t length = reader.FileLength();
  // The walk starts past the SFX bytes, the signature and the main header, at the first block.
  reader.Seek(static_cast<int64_t>(reader.SfxOffset) + kSignatureSize + reader.Main.HeaderSize,
              SeekOrigin::Begin);
  for (;;) {
    // A read of zero bytes means Password only when the reader closed on encrypted headers; any
    // other failure means Damaged.
    if (reader.ReadBlock() == 0) {
      if (!reader.IsOpen() && reader.HeadersEncrypted) return IndexProblem::Password;
      return IndexProblem::Damaged;
    }
    // A block that claims to end past the file's length counts as damage.
    if (reader.BrokenHeader || reader.NextBlockStart > length) return IndexProblem::Damaged;
    if (reader.CurrentType == kEndHeaderType) {
      return (reader.End.BlockFlags & EndNextVolume) != 0 ? IndexProblem::Volume
                                                          : IndexProblem::None;
    }
    // Nothing behind a trailer is extracted: the archive ends there.
    if (IsTrailer(reader)) return IndexProblem::None;
    if (reader.CurrentType == kFileHeaderType) {
      const FileHeader& header = reader.File;
      // An entry split across volumes cannot be copied on its own.
      if (header.HasFlag(FileContinuedFromPrev) || header.HasFlag(FileContinuesInNext)) {
        return IndexProblem::Volume;
      }
      IndexedEntry entry;
      entry.Start = reader.BlockStart;
      // The end is provisional: sub-blocks that follow move it forward.
      entry.End = reader.NextBlockStart;
      entry.Name = EntryName(header);
      entry.Directory = header.IsDirectory();
      entry.Encrypted = header.HasFlag(FileEncrypted);
      entry.Method = header.Method;
      entry.PackedSize = header.FullPackedSize;
      index.Entries.push_back(entry);
    } else if (!index.Entries.empty()) {
      // Sub-blocks belong to the entry in front of them.
      index.Entries.back().End = reader.NextBlockStart;
    } else {
      ArchiveIndex::Block block;
      block.Start = reader.BlockStart;
      block.End = reader.NextBlockStart;
      // Only a service sub-block named kCommentBlockName is marked as the comment.
      block.Comment = reader.CurrentType == kServiceType &&
                      StringCompare(reader.Service.Name, kCommentBlockName) == 0;
      index.Leading.push_back(block);
    }
    // SkipBlock moves on to NextBlockStart; the loop ends only at the end header, a trailer or a
    // problem.
    reader.SkipBlock();
  }
}

// ArchiveIndex: the blocks of an existing archive as an update sees them. The
// archive is walked once; every entry is a file header with its data and the
// service sub-blocks that follow it (security data, streams, any block the
// reader does not know), kept as a byte range that can be copied as it is.
// The comment sub-block in front of the entries has a range of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ArchiveReader;

struct IndexedEntry {
  int64_t Start = 0;  // the file header (its salt when headers are encrypted)
  int64_t End = 0;    // behind its data and the sub-blocks that belong to it
  // The name as the entry is extracted: its UTF-16 form, or the stored OEM
  // name converted; '\' between folders.
  std::u16string Name;
  bool Directory = false;
  bool Encrypted = false;  // the data (FileEncrypted)
  uint8_t Method = 0;
  uint64_t PackedSize = 0;
};

struct ArchiveIndex {
  uint32_t SfxOffset = 0;  // bytes in front of the signature (an SFX module)
  uint16_t MainFlags = 0;
  uint8_t HeaderCipherVersion = 0;
  // The blocks in front of the first entry, in their order: the comment
  // sub-block and any other (copied as they are).
  struct Block {
    int64_t Start = 0;
    int64_t End = 0;
    bool Comment = false;
  };
  std::vector<Block> Leading;
  std::vector<IndexedEntry> Entries;

  bool Solid() const;
  bool HeadersEncrypted() const;
  bool AnyEncrypted() const;  // an entry's data is encrypted
};

// Why an archive cannot be indexed for an update.
enum class IndexProblem {
  None,
  Volume,    // one volume of a set
  Damaged,   // a damaged header, or the archive ends before its end header
  Password,  // encrypted headers that the password does not open
};

// Walks the archive open in reader (CheckArchive done) from its first block
// to its end header. Trailer blocks are left out: an entry behind one would
// never be extracted.
IndexProblem ReadArchiveIndex(ArchiveReader& reader, ArchiveIndex& index);

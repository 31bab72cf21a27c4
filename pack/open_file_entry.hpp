// Packing a regular file that is open for reading: it is read through its
// handle (a second time when a large incompressible file is stored after
// all) and looked at again afterwards, so that a file that changed while it
// was read is told apart from one stored as it was.
#pragma once
#include "pack/archive_writer.hpp"
#include "platform/file_node.hpp"

enum class OpenFileResult {
  Stored,       // read as it was
  SizeDiffers,  // fewer or more bytes than its size, or a read error; the entry
                // holds what was read
  Changed,      // its size or modification time differ after reading
};

// opened: what the file was when it was opened (LookUpOpenNode).
OpenFileResult AddOpenFile(ArchiveWriter& writer, const EntryInfo& info, FileHandle& file,
                           const NodeInfo& opened, EntryEncoder* encoder);

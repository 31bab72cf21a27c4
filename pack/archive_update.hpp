// Writing an archive made from an existing one (zof a onto an archive, zof
// d): the entries that stay, with new entries merged in archive order; a new
// entry takes the place of an old one of the same name.
//
// In an archive that is not solid, the entries that stay are copied as they
// are, byte for byte: header, data and the sub-blocks that belong to them. A
// solid archive is rebuilt: its entries are decoded in order and packed again
// together with the new ones (their sub-blocks are copied as they are, since
// they are packed on their own).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "pack/archive_index.hpp"
#include "pack/archive_writer.hpp"

class ArchiveReader;

// Archive order of stored names: '\' sorts before every other character, so
// a folder's entries follow it.
bool ArchiveNameLess(const std::u16string& a, const std::u16string& b);
bool ArchiveNameLess(const std::string& a, const std::string& b);

struct UpdatePlan {
  // Per entry of the index: false leaves it out (deleted). Entries replaced
  // by a new one of the same name are left out as well.
  std::vector<bool> Keep;
  // Stored names (UTF-8) of the entries to add, in archive order, and what
  // writes entry i through the writer: false when it could not be stored
  // (an old entry of its name then stays).
  std::vector<std::string> NewNames;
  std::function<bool(size_t)> AddNew;
  // The comment: the old "CMT" sub-block as it is, unless a new text is given.
  bool ReplaceComment = false;
  std::string Comment;
  // Solid rebuilds: the encoder of the entries packed again (null stores
  // them), the password of their data, and the path beside which the file
  // that holds one decoded entry at a time is made (path.N.zofspool, deleted
  // at the end and on an interrupt).
  EntryEncoder* Encoder = nullptr;
  const char* Password = nullptr;
  std::string SpoolName;
};

enum class UpdateOutcome {
  Done,
  WrongPassword,  // an encrypted entry did not decode under the password
  Damaged,        // an entry did not decode (its checksum failed)
};

// Whether password opens the encrypted entries of an archive that is not
// solid: the smallest of them that holds data is decoded and checked.
bool PasswordOpensArchive(ArchiveReader& reader, const ArchiveIndex& index, const char* password);

// Writes the new archive through writer (whose options decide solid and
// encryption) to output, reading the old one through reader. writer.Begin
// has not been called yet; End is called here.
UpdateOutcome WriteUpdatedArchive(ArchiveReader& reader, const ArchiveIndex& index,
                                  const UpdatePlan& plan, ArchiveWriter& writer,
                                  ArchiveOutput& output, bool rebuild);

// The existing archive that zof a adds to and zof d deletes from: opened,
// checked (a single archive, undamaged, opened by the password) and indexed,
// then rewritten through the update of pack/archive_update.hpp. Every
// refusal is said on stderr and leaves the archive as it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "pack/archive_index.hpp"
#include "pack/archive_update.hpp"

class ExistingArchive {
 public:
  // command: "a" or "d", for the messages.
  ExistingArchive(const char* command, const std::string& path);

  // password: the command's password buffer (kPasswordBufferSize bytes;
  // empty when none was given); headers: -hp was given. -1 when the archive
  // can be updated, else the exit code after the message.
  int Open(char* password, bool headers);

  const ArchiveIndex& Index() const { return index_; }
  // The name of entry i as zof shows it (UTF-8).
  std::string EntryName(size_t i) const;
  // The highest compression level of the entries (1..5), 0 when all are stored.
  int Level() const;
  // The bytes in front of the archive (an SFX module), which the new archive
  // keeps. -1 when read, else the exit code after the message (a signed
  // installer is refused: the changed archive would break its signature).
  int ReadModule(std::vector<uint8_t>& bytes);

  // Writes the new archive; -1 when done, else the exit code after the
  // message. The old archive is closed afterwards.
  int Write(const UpdatePlan& plan, ArchiveWriter& writer, ArchiveOutput& output, bool rebuild);

 private:
  int Fail(int code, const std::string& text) const;

  const char* command_;
  std::string path_;
  ArchiveReader reader_;
  ArchiveIndex index_;
  char* password_ = nullptr;
};

// Whether an existing file under path looks like an archive: the signature
// and a main header within the part of the file where the reader searches.
// mainFlags (optional) receives the main header's flags.
bool LooksLikeArchive(const std::string& path, uint16_t* mainFlags = nullptr);

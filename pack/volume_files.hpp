// The files of a volume set: their names, the size given on the command line
// and the store that writes each volume under a temporary name and renames
// the whole set into place once it is complete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pack/volume_output.hpp"

// The file names of a set of count volumes whose first volume is first
// (name.part1.zof / name.part1.exe, or name.zof / name.exe). Each further name
// is derived from the one before it exactly as the reader does.
std::vector<std::string> VolumeFileNames(const std::string& first, size_t count, bool numbered);

// The first volume's name for an archive name given by the user: with numbered
// names "name.part1.ext" (ext: zof, or exe for an SFX), else the name itself.
std::string FirstVolumeName(const std::string& archive, bool numbered);

// Parses a volume size: digits with an optional k, m or g (also upper case,
// powers of 1024). Returns 0 when the text is not such a size.
uint64_t ParseVolumeSize(const std::string& text);

// Volumes as files: each is written under a temporary name beside its own
// (see FileArchiveOutput) and Commit renames the set into place when all of it
// is written. Until then no file of the set's names is touched; a failure, an
// interrupt or a store that goes uncommitted deletes what was written. The
// first volume starts with prefix (an SFX module, or nothing).
class FileVolumeStore : public VolumeStore {
 public:
  // refusal: empty when a volume may be written under a name, else why not.
  using Refusal = std::function<std::string(const std::string& name)>;
  FileVolumeStore(const std::string& first, bool numbered, const std::vector<uint8_t>& prefix,
                  Refusal refusal);

  std::unique_ptr<ArchiveOutput> Make(size_t index, std::string& error) override;
  void Full(ArchiveOutput& volume) override;
  // Renames every volume into place; false with the name that failed.
  bool Commit(std::string& failedName);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  bool numbered_;
  const std::vector<uint8_t>& prefix_;
  Refusal refusal_;
  std::vector<std::string> names_;
  std::vector<uint8_t> spare_;  // the write buffer of the last full volume
};

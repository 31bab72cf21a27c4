// VolumeSplitter: lays a finished single archive out over a set of volumes of
// at most a given size. Every volume gets the signature and a main header with
// the volume flag; entries and service sub-blocks are cut at any byte of their
// packed data (flag 0x0002 on the part that continues, 0x0001 on the part
// that carries on from the previous volume), a part that continues carries the
// CRC-32 of its own packed bytes in DataCrc, and every volume but the last
// ends with an end header announcing the next one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VolumeLayout {
  uint64_t VolumeSize = 0;     // the most bytes a volume file may have
  bool NumberedNames = false;  // main flag 0x0010: name.part1.zof, name.part2.zof ...
  // Bytes in front of the archive in the first volume (an SFX module); they
  // count towards its size.
  uint64_t FirstVolumePrefix = 0;
};

// Splits archive (signature first, unencrypted headers, ending with an end
// header) into volumes. Returns false with a reason in error when the volume
// size cannot hold a volume's fixed headers plus a block header and one byte
// of data, or when the archive cannot be split (encrypted headers).
bool SplitIntoVolumes(const std::vector<uint8_t>& archive, const VolumeLayout& layout,
                      std::vector<std::vector<uint8_t>>& volumes, std::string& error);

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

// Writes volumes[i] to names[i], the first one after module (an SFX module, or
// empty). Each is written under a temporary name and the set is renamed into
// place when all of it is written; on failure nothing of the set is left (and
// no file of those names is touched), failedName names the file that could not
// be made and false is returned.
bool WriteVolumeFiles(const std::vector<std::vector<uint8_t>>& volumes,
                      const std::vector<uint8_t>& module, const std::vector<std::string>& names,
                      std::string& failedName);

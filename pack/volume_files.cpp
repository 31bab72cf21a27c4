// Names of the volumes, the volume size and the volumes as files.
#include "pack/volume_files.hpp"

#include <cstring>

#include "archive/format.hpp"
#include "archive/volume_name.hpp"
#include "pack/archive_output.hpp"

// The name is copied into a zero-filled buffer of kMaxPath, so a longer name is cut short and
// stays terminated. Each later name comes from MakeNextVolumeName on the previous one. A count of
// 0 gives no names.
std::vector<std::string> VolumeFileNames(const std::string& first, size_t count, bool numbered) {
  std::vector<std::string> names;
  char name[kMaxPath] = {};
  std::strncpy(name, first.c_str(), kMaxPath - 1);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) MakeNextVolumeName(name, !numbered);
    names.emplace_back(name);
  }
  return names;
}

std::string FirstVolumeName(const std::string& archive, bool numbered) {
  if (!numbered) return archive;
  size_t slash = archive.find_last_of("/\\");
  size_t dot = archive.rfind('.');
  // The extension is the last dot after the last slash or backslash. "d/set.zof" gives
  // "d/set.part1.zof", and "d.x/set" gives "d.x/set.part1.zof".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return archive + ".part1.zof";
  }
  return archive.substr(0, dot) + ".part1" + archive.substr(dot);
}

uint64_t ParseVolumeSize(const std::string& text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checked before the multiply, so the value can never wrap around.
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return 0;
  unsigned shift = 0;
  // At most one suffix letter may follow the digits. "10m" gives 10 << 20 = 10485760, while "m",
  // "10mb" and "1.5g" all give 0.
  if (i + 1 == text.size()) {
    switch (text[i]) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      default:
        return 0;
    }
  } else if (i != text.size()) {
    return 0;
  }
  // Rejects a value whose shift would lose high bits.
  if (shift > 0 && value > (UINT64_MAX >> shift)) return 0;
  return value << shift;
}

// prefix_ keeps a reference to prefix, so the caller's vector has to outlive the store.
FileVolumeStore::FileVolumeStore(const std::string& first, bool numbered,
                                 const std::vector<uint8_t>& prefix, Refusal refusal)
    : numbered_(numbered), prefix_(prefix), refusal_(std::move(refusal)) {
  names_.push_back(first);
}

std::unique_ptr<ArchiveOutput> FileVolumeStore::Make(size_t index, std::string& error) {
  // Names grow one at a time, each taken from the last, so any index can be reached even when
  // calls skip some indices.
  while (names_.size() <= index) {
    names_.push_back(VolumeFileNames(names_.back(), 2, numbered_)[1]);
  }
  const std::string& name = names_[index];
  if (refusal_) {
    error = refusal_(name);
    if (!error.empty()) return nullptr;
  }
  std::unique_ptr<FileArchiveOutput> volume(new FileArchiveOutput(name));
  if (!volume->Ok()) {
    error = name + ": cannot create the volume";
    return nullptr;
  }
  volume->UseBuffer(std::move(spare_));
  // Only the first volume starts with the prefix. spare_ hands the previous full volume's buffer
  // on, and it is empty before any volume is full.
  if (index == 0) volume->Write(prefix_.data(), prefix_.size());
  return std::unique_ptr<ArchiveOutput>(volume.release());
}

void FileVolumeStore::Full(ArchiveOutput& volume) {
  // The volume's file stays open (an interrupt deletes it); its buffer goes
  // on to the next volume.
  spare_ = static_cast<FileArchiveOutput&>(volume).TakeBuffer();
}

bool FileVolumeStore::Commit(std::string& failedName) {
  for (size_t i = 0; i < Volumes.size(); ++i) {
    // Volumes[i] was made by Make(i) in the order VolumeArchiveOutput creates them, so names_[i]
    // is its name. Volumes are renamed in order and the loop stops at the first failure; those
    // before it stay renamed.
    if (!static_cast<FileArchiveOutput&>(*Volumes[i]).Commit()) {
      failedName = names_[i];
      return false;
    }
  }
  return true;
}

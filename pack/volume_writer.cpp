// Splitting a finished archive over volumes, and the names of the volumes.
#include "pack/volume_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/format.hpp"
#include "archive/volume_name.hpp"
#include "crypt/crc32.hpp"
#include "pack/archive_output.hpp"
#include "pack/header_writer.hpp"
#include "platform/encoding.hpp"

namespace {

// Offsets inside a file or service sub-block header.
constexpr size_t kPackedSizeOffset = 7;
constexpr size_t kDataCrcOffset = 16;
constexpr size_t kPackedSizeHighOffset = 32;

struct Block {
  uint8_t Type = 0;
  uint16_t Flags = 0;
  std::vector<uint8_t> Header;
  size_t DataOffset = 0;  // in the archive
  uint64_t DataSize = 0;
};

// The header of one part of a split block: its flags, packed size and, for a
// part that continues, the CRC of its packed bytes; the header CRC redone.
std::vector<uint8_t> PartHeader(const Block& block, uint16_t extraFlags, uint64_t partSize,
                                const uint8_t* partData) {
  // The part header starts as a copy of the source header; only the packed size and, for a part
  // that continues, DataCrc are patched before the header is rebuilt.
  std::vector<uint8_t> bytes = block.Header;
  // The low 32 bits of the part's packed size always go here; the high half is written only for
  // blocks that have FileLargeSizes.
  StoreLe32(bytes.data() + kPackedSizeOffset, static_cast<uint32_t>(partSize));
  if ((block.Flags & FileLargeSizes) != 0) {
    StoreLe32(bytes.data() + kPackedSizeHighOffset, static_cast<uint32_t>(partSize >> 32));
  }
  // Only a part that continues gets the CRC of its own bytes. The last part keeps the source
  // header's DataCrc: a block cut 6 + 4 gets the CRC of its first 6 bytes in part one, and the
  // original value in part two.
  if ((extraFlags & FileContinuesInNext) != 0) {
    StoreLe32(bytes.data() + kDataCrcOffset, Crc32(partData, static_cast<size_t>(partSize)));
  }
  HeaderWriter header(block.Type, static_cast<uint16_t>(block.Flags | extraFlags));
  // Only the bytes after the fixed block header are copied, because HeaderWriter writes the type,
  // the combined flags and its own fixed part itself.
  header.PutBytes(bytes.data() + kBlockHeaderSize, bytes.size() - kBlockHeaderSize);
  return header.Finish();
}

class Splitter {
 public:
  Splitter(const VolumeLayout& layout, std::vector<uint8_t> mainHeader,
           std::vector<std::vector<uint8_t>>& volumes)
      : layout_(layout), mainHeader_(std::move(mainHeader)), volumes_(volumes) {}

  // Room left for blocks in the current volume (its end header kept aside).
  uint64_t Room() const {
    uint64_t limit = layout_.VolumeSize;
    // The SFX prefix counts only in the first volume.
    uint64_t used = volumes_.back().size() + (volumes_.size() == 1 ? layout_.FirstVolumePrefix : 0);
    // kBlockHeaderSize is held back for the end header that every volume gets. With VolumeSize
    // 1000 and 300 bytes used, Room is 1000 - 300 - kBlockHeaderSize.
    uint64_t reserved = used + kBlockHeaderSize;
    // Room is clamped to 0 rather than wrapping when a volume already reaches the limit.
    return limit > reserved ? limit - reserved : 0;
  }
  // The volume holds only its signature and main header, so starting another volume cannot give
  // more room.
  bool Empty() const { return volumes_.back().size() == fixedSize_; }

  void StartVolume() {
    // The volume before it is closed with an end header announcing the next one. The first call
    // writes none, because SplitIntoVolumes clears volumes first.
    if (!volumes_.empty()) Append(BuildEndHeader(EndNextVolume));
    volumes_.emplace_back();
    Append(std::vector<uint8_t>(kSignature, kSignature + kSignatureSize));
    Append(mainHeader_);
    fixedSize_ = volumes_.back().size();
  }
  // The last volume's end header has flags 0.
  void Finish() { Append(BuildEndHeader(0)); }
  void Append(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
  void Append(const uint8_t* data, size_t size) {
    volumes_.back().insert(volumes_.back().end(), data, data + size);
  }

  // Makes room for need bytes: a fresh volume when the current one has blocks.
  bool Fit(uint64_t need) {
    // A volume that already has blocks is closed and a fresh one is tried. A fresh volume that is
    // still too small makes Fit return false, which the caller reports as a volume size too small.
    if (Room() >= need) return true;
    if (Empty()) return false;
    StartVolume();
    return Room() >= need;
  }

 private:
  const VolumeLayout& layout_;
  std::vector<uint8_t> mainHeader_;
  std::vector<std::vector<uint8_t>>& volumes_;
  size_t fixedSize_ = 0;
};

}  // namespace

bool SplitIntoVolumes(const std::vector<uint8_t>& archive, const VolumeLayout& layout,
                      std::vector<std::vector<uint8_t>>& volumes, std::string& error) {
  volumes.clear();
  const size_t size = archive.size();
  if (size < kSignatureSize + kMainHeaderSize ||
      std::memcmp(archive.data(), kSignature, kSignatureSize) != 0) {
    error = "not an archive";
    return false;
  }
  size_t pos = kSignatureSize;
  // The main header is read like any block header: flags at offset 3 and header size at offset 5.
  uint16_t mainFlags = LoadLe16(&archive[pos + 3]);
  uint16_t mainSize = LoadLe16(&archive[pos + 5]);
  if ((mainFlags & MainHeadersEncrypted) != 0) {
    error = "archives with encrypted headers cannot be split into volumes";
    return false;
  }
  pos += mainSize;
  // A new main header is built from the source flags, with the volume flag and, when the layout
  // asks for it, the numbered-names flag.
  mainFlags |= MainIsVolume;
  if (layout.NumberedNames) mainFlags |= MainNumberedVolumes;

  Splitter out(layout, BuildMainHeader(mainFlags), volumes);
  out.StartVolume();
  const std::string tooSmall = "the volume size is too small for the archive's headers";
  // The loop ends when fewer than kBlockHeaderSize bytes remain, or at the source's end header.
  // That end header is not copied, because Finish writes a fresh one.
  while (pos + kBlockHeaderSize <= size) {
    Block block;
    block.Type = archive[pos + 2];
    block.Flags = LoadLe16(&archive[pos + 3]);
    uint16_t headerSize = LoadLe16(&archive[pos + 5]);
    if (block.Type == kEndHeaderType) break;
    if (headerSize < kBlockHeaderSize || pos + headerSize > size) {
      error = "damaged block in the archive";
      return false;
    }
    block.Header.assign(archive.begin() + static_cast<std::ptrdiff_t>(pos),
                        archive.begin() + static_cast<std::ptrdiff_t>(pos + headerSize));
    const bool splittable = block.Type == kFileHeaderType || block.Type == kServiceType;
    // A file or service header too short to hold the packed size keeps DataSize 0 and is copied
    // whole.
    if (splittable && headerSize >= kFileHeaderFixedSize) {
      block.DataSize = LoadLe32(&block.Header[kPackedSizeOffset]);
      if ((block.Flags & FileLargeSizes) != 0 &&
          headerSize >= kPackedSizeHighOffset + kLargeSizesSize) {
        block.DataSize |= static_cast<uint64_t>(LoadLe32(&block.Header[kPackedSizeHighOffset]))
                          << 32;
      }
    } else if ((block.Flags & kBlockHasDataSize) != 0 &&
               headerSize >= kBlockHeaderSize + kBlockDataSizeSize) {
      block.DataSize = LoadLe32(&block.Header[kBlockHeaderSize]);
    }
    block.DataOffset = pos + headerSize;
    // The check is written as a subtraction, so a huge DataSize cannot overflow the end position.
    if (block.DataSize > size - block.DataOffset) {
      error = "damaged block in the archive";
      return false;
    }
    pos = block.DataOffset + static_cast<size_t>(block.DataSize);

    if (!splittable || block.DataSize == 0) {
      // A whole block must fit, header and data, in one volume. A block larger than a fresh
      // volume's room fails as too small.
      if (!out.Fit(headerSize + block.DataSize)) {
        error = tooSmall;
        return false;
      }
      out.Append(block.Header);
      out.Append(archive.data() + block.DataOffset, static_cast<size_t>(block.DataSize));
      continue;
    }
    uint64_t done = 0;
    while (done < block.DataSize) {
      // Each part needs its header plus at least one data byte, so take below is never 0.
      if (!out.Fit(headerSize + 1u)) {
        error = tooSmall;
        return false;
      }
      uint64_t left = block.DataSize - done;
      // Example: with room 500, a 60-byte header and 1000 bytes left, take is 440 and the part is
      // flagged to continue in the next volume.
      uint64_t take = std::min(left, out.Room() - headerSize);
      uint16_t flags = 0;
      if (done > 0) flags |= FileContinuedFromPrev;
      if (take < left) flags |= FileContinuesInNext;
      const uint8_t* part = archive.data() + block.DataOffset + done;
      out.Append(PartHeader(block, flags, take, part));
      out.Append(part, static_cast<size_t>(take));
      done += take;
      // A new volume is started only while data remains. The next block may then share the volume
      // of this block's last part.
      if (done < block.DataSize) out.StartVolume();
    }
  }
  out.Finish();
  return true;
}

std::vector<std::string> VolumeFileNames(const std::string& first, size_t count, bool numbered) {
  std::vector<std::string> names;
  char name[kMaxPath] = {};
  // The buffer is zeroed and strncpy copies at most kMaxPath - 1 bytes, so a longer name is cut
  // and stays terminated.
  std::strncpy(name, first.c_str(), kMaxPath - 1);
  for (size_t i = 0; i < count; ++i) {
    // The first name is used as given, and each further name is derived in place from the one
    // before it.
    if (i > 0) MakeNextVolumeName(name, !numbered);
    names.emplace_back(name);
  }
  return names;
}

std::string FirstVolumeName(const std::string& archive, bool numbered) {
  if (!numbered) return archive;
  size_t slash = archive.find_last_of("/\\");
  size_t dot = archive.rfind('.');
  // A dot inside a directory part does not count as an extension, so "dir.x/arc" becomes
  // "dir.x/arc.part1.zof". "arc.exe" becomes "arc.part1.exe".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return archive + ".part1.zof";
  }
  return archive.substr(0, dot) + ".part1" + archive.substr(dot);
}

uint64_t ParseVolumeSize(const std::string& text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The guard keeps value * 10 + 9 within 64 bits, so an over-long number returns 0 instead of
    // wrapping.
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return 0;
  unsigned shift = 0;
  // Exactly one character may follow the digits, and it must be a size letter: "10k" gives 10240,
  // while "10kb" and "10x" give 0. "0" also returns 0.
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
  // The shift is refused when it would push bits out of the top.
  if (shift > 0 && value > (UINT64_MAX >> shift)) return 0;
  return value << shift;
}

bool WriteVolumeFiles(const std::vector<std::vector<uint8_t>>& volumes,
                      const std::vector<uint8_t>& module, const std::vector<std::string>& names,
                      std::string& failedName) {
  // Every volume is written under a temporary name first; the set is renamed
  // into place only when all of it is on disk.
  std::vector<std::unique_ptr<FileArchiveOutput>> outputs;
  // Only as many volumes as there are names are written.
  for (size_t i = 0; i < volumes.size() && i < names.size(); ++i) {
    outputs.emplace_back(new FileArchiveOutput(names[i]));
    FileArchiveOutput& output = *outputs.back();
    if (!output.Ok()) {
      failedName = names[i];
      return false;
    }
    // The SFX module goes only in front of the first volume.
    if (i == 0) output.Write(module.data(), module.size());
    output.Write(volumes[i].data(), volumes[i].size());
  }
  // Commit is reached only after every output was opened and written, and it runs in volume order,
  // so failedName names the first that failed.
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]->Commit()) {
      failedName = names[i];
      return false;
    }
  }
  return true;
}

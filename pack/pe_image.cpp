// PE header reading. Offsets in the optional header are the same for PE32 and
// PE32+ up to the checksum; the data directories follow the count at 92 (PE32)
// or 108 (PE32+).
#include "pack/pe_image.hpp"

namespace {

// The two accepted optional-header kinds; is64_ records which one was found.
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe64 = 0x20B;
// Each section table entry is this many bytes, and its fields are read at fixed offsets inside it.
constexpr size_t kSectionEntrySize = 40;
// Caps the section count, and with it how much of the section table is read.
constexpr uint32_t kMaxSections = 96;

// Zero fails. Example: 0x200 passes, and 0x300 fails because 0x300 & 0x2FF is 0x200.
bool IsPowerOfTwo(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

bool PeImage::Parse(const std::vector<uint8_t>& bytes, std::string& error) {
  *this = PeImage();
  // 64 bytes cover the field at 0x3C that holds the PE header offset.
  if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') {
    error = "not a Windows executable (no MZ header)";
    return false;
  }
  const uint32_t peOffset = LoadLe32(bytes, 0x3C);
  // The 24 bytes are the 4-byte signature and the 20-byte file header, from which the section
  // count and optional header size are read next.
  if (!Fits(bytes.size(), peOffset, 24) || LoadLe32(bytes, peOffset) != 0x00004550) {
    error = "not a Windows executable (no PE header)";
    return false;
  }
  fileHeader_ = peOffset + 4;
  const uint32_t sectionCount = LoadLe16(bytes, fileHeader_ + 2);
  const uint32_t optionalSize = LoadLe16(bytes, fileHeader_ + 16);
  optionalHeader_ = fileHeader_ + 20;
  // 96 bytes reach the PE32 directory count, which ends at 92 + 4. PE32+ needs 112 bytes, so the
  // check below is still needed.
  if (optionalSize < 96 || !Fits(bytes.size(), optionalHeader_, optionalSize)) {
    error = "the PE optional header is cut short";
    return false;
  }
  const uint16_t magic = LoadLe16(bytes, optionalHeader_);
  if (magic != kMagicPe32 && magic != kMagicPe64) {
    error = "unknown PE optional header kind";
    return false;
  }
  is64_ = magic == kMagicPe64;
  const size_t countOffset = optionalHeader_ + (is64_ ? 108 : 92);
  if (countOffset + 4 > optionalHeader_ + optionalSize) {
    error = "the PE optional header is cut short";
    return false;
  }
  directories_ = countOffset + 4;
  directoryCount_ = LoadLe32(bytes, countOffset);
  // Each directory entry is 8 bytes, an address then a size. A count larger than the header holds
  // is clipped, not rejected. Example: a PE32 optionalSize of 224 gives (224 - 96) / 8 = 16.
  const uint32_t fitting =
      static_cast<uint32_t>((optionalHeader_ + optionalSize - directories_) / 8);
  if (directoryCount_ > fitting) directoryCount_ = fitting;
  sectionAlignment_ = LoadLe32(bytes, optionalHeader_ + 32);
  fileAlignment_ = LoadLe32(bytes, optionalHeader_ + 36);
  sizeOfHeaders_ = LoadLe32(bytes, optionalHeader_ + 60);
  if (!IsPowerOfTwo(fileAlignment_) || !IsPowerOfTwo(sectionAlignment_) ||
      sectionAlignment_ < fileAlignment_) {
    error = "the PE alignments are not powers of two";
    return false;
  }
  sectionTable_ = optionalHeader_ + optionalSize;
  // The 64-bit product keeps the size passed to Fits from wrapping.
  if (sectionCount == 0 || sectionCount > kMaxSections ||
      !Fits(bytes.size(), sectionTable_, uint64_t{sectionCount} * kSectionEntrySize)) {
    error = "the PE section table is damaged";
    return false;
  }
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const size_t at = sectionTable_ + i * kSectionEntrySize;
    PeSection section;
    section.HeaderOffset = at;
    // A name takes at most 8 bytes and stops at the first zero, so a full 8-byte name has no
    // terminator.
    for (size_t c = 0; c < 8 && bytes[at + c] != 0; ++c)
      section.Name += static_cast<char>(bytes[at + c]);
    section.VirtualSize = LoadLe32(bytes, at + 8);
    section.VirtualAddress = LoadLe32(bytes, at + 12);
    section.RawSize = LoadLe32(bytes, at + 16);
    section.RawOffset = LoadLe32(bytes, at + 20);
    section.Characteristics = LoadLe32(bytes, at + 36);
    // A section without raw data may have any raw offset.
    if (section.RawSize != 0 && !Fits(bytes.size(), section.RawOffset, section.RawSize)) {
      error = "a PE section lies beyond the end of the file";
      return false;
    }
    // Each section must start above the one before it, so sections_ is sorted by address.
    if (!sections_.empty() && section.VirtualAddress <= sections_.back().VirtualAddress) {
      error = "the PE sections are not in address order";
      return false;
    }
    sections_.push_back(section);
  }
  return true;
}

size_t PeImage::DirectoryOffset(int index) const {
  // 0 means absent. A real directory offset is never 0 because the directories follow the headers.
  if (index < 0 || static_cast<uint32_t>(index) >= directoryCount_) return 0;
  return directories_ + static_cast<size_t>(index) * 8;
}

uint32_t PeImage::DirectoryAddress(const std::vector<uint8_t>& bytes, int index) const {
  const size_t at = DirectoryOffset(index);
  return at == 0 ? 0 : LoadLe32(bytes, at);
}

uint32_t PeImage::DirectorySize(const std::vector<uint8_t>& bytes, int index) const {
  const size_t at = DirectoryOffset(index);
  return at == 0 ? 0 : LoadLe32(bytes, at + 4);
}

int PeImage::SectionOf(uint32_t rva) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    const PeSection& s = sections_[i];
    // A section with zero virtual size is measured by its raw size. Example: address 0x1000 and
    // size 0x200 take rva 0x11FF but not 0x1200.
    const uint32_t extent = s.VirtualSize != 0 ? s.VirtualSize : s.RawSize;
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < extent) return static_cast<int>(i);
  }
  return -1;
}

bool PeImage::RvaToOffset(uint32_t rva, uint32_t size, size_t* offset) const {
  const int index = SectionOf(rva);
  if (index < 0) return false;
  const PeSection& s = sections_[static_cast<size_t>(index)];
  const uint32_t within = rva - s.VirtualAddress;
  // The whole range must lie within the section's raw bytes. An rva in the part past RawSize that
  // only exists in memory fails.
  if (!Fits(s.RawSize, within, size)) return false;
  *offset = static_cast<size_t>(s.RawOffset) + within;
  return true;
}

uint32_t PeImage::ImageFileEnd() const {
  // Starts at the headers' size, so data appended after the last section is not counted.
  uint32_t end = sizeOfHeaders_;
  for (const PeSection& s : sections_) {
    if (s.RawSize != 0 && s.RawOffset + s.RawSize > end) end = s.RawOffset + s.RawSize;
  }
  return end;
}

uint32_t PeChecksum(const std::vector<uint8_t>& bytes, size_t checksumOffset) {
  auto at = [&](size_t i) -> uint32_t {
    // Bytes past the end read as zero, which pads an odd length. The 4 checksum bytes also read as
    // zero, so the stored value does not affect the sum.
    if (i >= bytes.size() || (i >= checksumOffset && i - checksumOffset < 4)) return 0;
    return bytes[i];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    sum += at(i) | (at(i + 1) << 8);
    // The carry is folded back after each 16-bit word, keeping the sum within 17 bits. The last
    // fold absorbs any final carry.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The result is the folded sum plus the file length.
  return static_cast<uint32_t>(sum + bytes.size());
}

bool PeIsSigned(const PeImage& image, const std::vector<uint8_t>& bytes) {
  // The image counts as signed only when the security directory has both a nonzero address and a
  // nonzero size.
  return image.DirectoryAddress(bytes, kPeDirSecurity) != 0 &&
         image.DirectorySize(bytes, kPeDirSecurity) != 0;
}

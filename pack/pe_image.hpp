// PeImage: the headers of a Windows executable (PE32 or PE32+) as the packer
// needs them to rewrite the module's resources: the sections, the data
// directories, the alignments and the checksum field. It reads from a byte
// buffer and checks every offset against it; it writes nothing itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding.hpp"

enum PeDirectory : int {
  kPeDirResources = 2,
  kPeDirSecurity = 4,  // the certificate table of a signed file (a file offset)
  kPeDirRelocations = 5,
  kPeDirDebug = 6,
};

struct PeSection {
  size_t HeaderOffset = 0;  // of its 40-byte entry in the section table
  std::string Name;
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t RawSize = 0;
  uint32_t RawOffset = 0;
  uint32_t Characteristics = 0;
};

class PeImage {
 public:
  // Reads the headers of bytes; false with a reason when they are not those of
  // a PE image (or lie outside the buffer).
  bool Parse(const std::vector<uint8_t>& bytes, std::string& error);

  bool Is64() const { return is64_; }
  uint32_t FileAlignment() const { return fileAlignment_; }
  uint32_t SectionAlignment() const { return sectionAlignment_; }
  uint32_t SizeOfHeaders() const { return sizeOfHeaders_; }
  size_t OptionalHeaderOffset() const { return optionalHeader_; }
  size_t ChecksumOffset() const { return optionalHeader_ + 64; }
  size_t SectionTableOffset() const { return sectionTable_; }
  size_t NumberOfSectionsOffset() const { return fileHeader_ + 2; }
  size_t PointerToSymbolTableOffset() const { return fileHeader_ + 8; }
  size_t SizeOfImageOffset() const { return optionalHeader_ + 56; }
  size_t SizeOfInitializedDataOffset() const { return optionalHeader_ + 8; }
  const std::vector<PeSection>& Sections() const { return sections_; }

  uint32_t DirectoryCount() const { return directoryCount_; }
  // Offset of the 8-byte entry (address, size) of directory index; 0 when the
  // image has fewer directories.
  size_t DirectoryOffset(int index) const;
  uint32_t DirectoryAddress(const std::vector<uint8_t>& bytes, int index) const;
  uint32_t DirectorySize(const std::vector<uint8_t>& bytes, int index) const;

  // The section that holds rva, or -1.
  int SectionOf(uint32_t rva) const;
  // The file offset of [rva, rva + size) when all of it is stored in one
  // section's raw data; false otherwise.
  bool RvaToOffset(uint32_t rva, uint32_t size, size_t* offset) const;
  // The end of the last section's raw data: what follows is not part of the
  // image (an overlay, such as an appended archive or a signature).
  uint32_t ImageFileEnd() const;

 private:
  bool is64_ = false;
  size_t fileHeader_ = 0;
  size_t optionalHeader_ = 0;
  size_t sectionTable_ = 0;
  size_t directories_ = 0;
  uint32_t directoryCount_ = 0;
  uint32_t fileAlignment_ = 0;
  uint32_t sectionAlignment_ = 0;
  uint32_t sizeOfHeaders_ = 0;
  std::vector<PeSection> sections_;
};

// The checksum of a PE file as the system's tools compute it: 16-bit words
// added with end-around carry, the checksum field counted as zero, plus the
// file's length.
uint32_t PeChecksum(const std::vector<uint8_t>& bytes, size_t checksumOffset);

// Whether the file carries a signature (a certificate table): appending to it
// would invalidate that.
bool PeIsSigned(const PeImage& image, const std::vector<uint8_t>& bytes);

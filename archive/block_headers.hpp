// The header records of the archive format as the reader fills them. Field
// names follow the byte layout; derived values (full sizes, decoded names,
// times) are filled by the reader.
#pragma once
#include <cstdint>

#include "archive/format.hpp"
#include "platform/byte_array.hpp"
#include "platform/file_handle.hpp"
#include "platform/text_types.hpp"

// The 7 bytes that start every block.
struct BlockHeader {
  uint16_t HeaderCrc = 0;
  uint8_t BlockType = 0;
  uint16_t BlockFlags = 0;
  uint16_t HeaderSize = 0;
};

// Type 0x73. The reader starts with BlockType 0x73, HeaderSize 13, rest zero.
struct MainHeader : BlockHeader {
  uint16_t MainReserved1 = 0;
  uint32_t MainReserved2 = 0;
  uint8_t HeaderCipherVersion = 0;  // only with MainHasCipherVersion

  MainHeader() {
    BlockType = kMainHeaderType;
    HeaderSize = kMainHeaderSize;
  }
};

// Type 0x74 (an archive entry) and type 0x7A (a service sub-block) share it.
struct FileHeader : BlockHeader {
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint8_t HostSystem = 0;
  uint32_t DataCrc = 0;
  uint32_t DosTime = 0;
  uint8_t NeededVersion = 0;
  uint8_t Method = 0;
  uint16_t NameSize = 0;
  uint32_t Attributes = 0;  // in a service sub-block: its own flags
  uint32_t PackedSizeHigh = 0;
  uint32_t UnpackedSizeHigh = 0;
  uint64_t FullPackedSize = 0;
  uint64_t FullUnpackedSize = 0;  // 0x7FFFFFFF00000000 when unknown

  // OEM text, at most 1023 bytes; '/' already turned into '\' in entries.
  char Name[kMaxPath] = {};
  // UTF-16 form; empty unless FileUnicodeName is set (entries only).
  WideChar WideName[kMaxPath] = {};
  uint8_t Salt[kSaltSize] = {};  // only with FileHasSalt
  uint16_t ExtTimeFlags = 0;     // only with FileExtTime

  // ModTime always comes from DosTime; the others are unset (Year 0) unless
  // the extended time area has them.
  TimeStamp ModTime;
  TimeStamp CreateTime;
  TimeStamp AccessTime;
  TimeStamp ArchiveTime;

  // Service sub-blocks only: the bytes between the name and the salt.
  ByteArray ServiceData;

  bool HasFlag(uint16_t flag) const { return (BlockFlags & flag) != 0; }
  bool IsDirectory() const { return (BlockFlags & FileDirectoryMask) == FileDirectoryMask; }
  bool SizeUnknown() const {
    return (FullUnpackedSize >> 32) == kUnknownSizeHigh && !HasFlag(FileLargeSizes);
  }
};

// Type 0x7B.
struct EndHeader : BlockHeader {
  uint32_t EndDataCrc = 0;    // only with EndHasDataCrc
  uint16_t VolumeNumber = 0;  // only with EndHasVolumeNumber
};

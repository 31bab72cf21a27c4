// The constants of the archive block format, shared by the reader and the
// writer: signature, block types, flag bits, field sizes, methods and the names
// of the service sub-blocks. Nothing of the format is spelled out anywhere else.
#pragma once
#include <cstddef>
#include <cstdint>

// The 7 bytes that start an archive.
constexpr size_t kSignatureSize = 7;
constexpr uint8_t kSignature[kSignatureSize] = {0x5A, 0x6F, 0x66, 0x21, 0x1A, 0x07, 0x00};

// The signature search reads this much (minus 16 bytes) after the first 7 bytes.
constexpr size_t kSignatureSearchBuffer = 0x80000;
constexpr size_t kSignatureSearchRead = kSignatureSearchBuffer - 16;

// Block types.
constexpr uint8_t kMainHeaderType = 0x73;
constexpr uint8_t kFileHeaderType = 0x74;
constexpr uint8_t kOldCommentType = 0x75;
constexpr uint8_t kTrailerType = 0x76;
constexpr uint8_t kTrailerType2 = 0x79;
constexpr uint8_t kServiceType = 0x7A;
constexpr uint8_t kEndHeaderType = 0x7B;
// A type no reader interprets: the packer fills the rest of a volume with a
// block of it (flag 0x8000, a data area of zeros), which readers skip.
constexpr uint8_t kPaddingType = 0x70;

// Field sizes and offsets.
constexpr uint16_t kBlockHeaderSize = 7;       // HeaderCrc, BlockType, BlockFlags, HeaderSize
constexpr uint16_t kMainHeaderSize = 13;       // without HeaderCipherVersion
constexpr uint16_t kFileHeaderFixedSize = 32;  // up to and including Attributes
constexpr uint16_t kLargeSizesSize = 8;        // PackedSizeHigh, UnpackedSizeHigh
constexpr uint16_t kSaltSize = 8;
constexpr uint16_t kBlockDataSizeSize = 4;  // BlockDataSize of other block types
constexpr size_t kMaxNameBytes = 4095;      // name bytes read from a header
// Blocks at or beyond SfxOffset + this are encrypted when headers are encrypted.
constexpr int64_t kFirstEncryptedBlock = kSignatureSize + kMainHeaderSize;
constexpr size_t kHeaderCipherBlock = 16;

// Flag bit of other block types: a 32-bit BlockDataSize follows the header.
constexpr uint16_t kBlockHasDataSize = 0x8000;

// Main header flags.
constexpr uint16_t MainIsVolume = 0x0001;
constexpr uint16_t MainOldComment = 0x0002;
constexpr uint16_t MainSolid = 0x0008;
constexpr uint16_t MainNumberedVolumes = 0x0010;
constexpr uint16_t MainHeadersEncrypted = 0x0080;
constexpr uint16_t MainHasCipherVersion = 0x0200;
// Highest header cipher version that can be read.
constexpr uint8_t kMaxHeaderCipherVersion = 36;

// File and service sub-block header flags.
constexpr uint16_t FileContinuedFromPrev = 0x0001;
constexpr uint16_t FileContinuesInNext = 0x0002;
constexpr uint16_t FileEncrypted = 0x0004;
constexpr uint16_t FilePartialCrc = 0x0008;
constexpr uint16_t FileSolid = 0x0010;
constexpr uint16_t FileDirectoryMask = 0x00E0;
constexpr uint16_t FileLargeSizes = 0x0100;
constexpr uint16_t FileUnicodeName = 0x0200;
constexpr uint16_t FileHasSalt = 0x0400;
constexpr uint16_t FileVersioned = 0x0800;
constexpr uint16_t FileExtTime = 0x1000;

// End header flags.
constexpr uint16_t EndNextVolume = 0x0001;
constexpr uint16_t EndHasDataCrc = 0x0002;
constexpr uint16_t EndZeroTail = 0x0004;
constexpr uint16_t EndHasVolumeNumber = 0x0008;

// An UnpackedSize of this value without large sizes means "unknown"; the
// reader then takes kUnknownSizeHigh as the high part and 0 as the low part.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
constexpr uint32_t kUnknownSizeHigh = 0x7FFFFFFFu;

// Methods (the Method byte). Stored is the character "0"; 0x31..0x35 are the
// compression levels.
constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kMethodFastest = 0x31;
constexpr uint8_t kMethodBest = 0x35;
// Versions of the packed-data format (NeededVersion).
constexpr uint8_t kVersionStored = 20;
constexpr uint8_t kVersion29 = 29;
constexpr uint8_t kVersion36 = 36;
// Below this version, attribute bit 0x10 marks a directory.
constexpr uint8_t kVersionDirectoryFlags = 20;

// Host systems. 0..2 store DOS/Windows attributes; 3..5 are other known
// systems; 6 and above are unknown.
constexpr uint8_t kHostDos = 0;
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kHostUnix = 3;
constexpr uint8_t kHostFirstOther = 3;
constexpr uint8_t kHostFirstUnknown = 6;

// File attributes that the reader interprets.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrVolumeLabel = 0x08;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

// "CMT" sub-block Attributes: the comment text is UTF-16.
constexpr uint32_t kCommentIsUtf16 = 0x01;

// Service sub-block names.
constexpr const char kCommentBlockName[] = "CMT";
constexpr const char kSecurityBlockName[] = "ACL";
constexpr const char kStreamBlockName[] = "STM";
constexpr const char kTrailerBlockName[] = "AV";

// Extended time area: four 4-bit groups, modification time in the top group.
constexpr int kExtTimeGroups = 4;
constexpr unsigned kExtTimePresent = 0x8;
constexpr unsigned kExtTimeOddSecond = 0x4;
constexpr unsigned kExtTimeFractionBytesMask = 0x3;
// Group k (0 modification .. 3 archiving) sits at this shift in ExtTimeFlags.
constexpr unsigned ExtTimeShift(int group) {
  return 4u * (3u - static_cast<unsigned>(group));
}

// Packed Unicode names: the two-bit op codes of the flag byte.
constexpr unsigned kPackedNameLowByte = 0;   // one byte, high byte 0
constexpr unsigned kPackedNameHighByte = 1;  // one byte, the common high byte
constexpr unsigned kPackedNameFullUnit = 2;  // two bytes, little-endian
constexpr unsigned kPackedNameCopyRun = 3;   // a run taken from the OEM name
constexpr unsigned kPackedNameRunCorrected = 0x80;
constexpr unsigned kPackedNameMinRun = 2;
constexpr unsigned kPackedNameMaxRun = 0x7F + kPackedNameMinRun;

// Builds the bytes of one block header: little-endian fields appended in order,
// then HeaderSize and HeaderCrc filled in by Finish.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.hpp"
#include "platform/file_handle.hpp"

class HeaderWriter {
 public:
  HeaderWriter(uint8_t type, uint16_t flags);

  void Put8(uint8_t value) { bytes_.push_back(value); }
  void Put16(uint16_t value);
  void Put32(uint32_t value);
  void PutBytes(const void* data, size_t size);
  void SetFlags(uint16_t flags);
  size_t Size() const { return bytes_.size(); }

  // Sets HeaderSize to the bytes so far and HeaderCrc over crcCoveredSize bytes
  // (0: all of them). Returns the finished header.
  const std::vector<uint8_t>& Finish(size_t crcCoveredSize = 0);

 private:
  std::vector<uint8_t> bytes_;
};

// MS-DOS date and time of a local time (seconds rounded down to even).
uint32_t ToDosTime(const TimeStamp& time);

// The times a file or service header can carry; Year 0 = absent.
struct EntryTimes {
  TimeStamp Modification;
  TimeStamp Creation;
  TimeStamp Access;
  TimeStamp Archiving;
};

// The extended time area (ExtTimeFlags and the groups), written only when it
// adds something to DosTime: an odd second, a fraction or another time. Empty
// when nothing needs it.
std::vector<uint8_t> BuildExtendedTimes(const EntryTimes& times);

// Everything a file header (type 0x74) or service sub-block header (0x7A) holds.
struct FileHeaderFields {
  uint8_t Type = kFileHeaderType;
  uint16_t Flags = 0;        // FileLargeSizes, FileExtTime and FileHasSalt are set from the fields
  bool LargeSizes = false;   // force PackedSizeHigh / UnpackedSizeHigh
  bool UnknownSize = false;  // UnpackedSize 0xFFFFFFFF without large sizes
  uint64_t PackedSize = 0;
  uint64_t UnpackedSize = 0;
  uint8_t HostSystem = kHostWin32;
  uint32_t DataCrc = 0;
  uint8_t NeededVersion = kVersion29;
  uint8_t Method = kMethodStored;
  uint32_t Attributes = 0;
  std::vector<uint8_t> Name;         // the name field as stored
  std::vector<uint8_t> ServiceData;  // service sub-blocks only
  bool HasSalt = false;
  uint8_t Salt[kSaltSize] = {};
  EntryTimes Times;
};

std::vector<uint8_t> BuildFileHeader(const FileHeaderFields& fields);
std::vector<uint8_t> BuildMainHeader(uint16_t flags);
std::vector<uint8_t> BuildEndHeader(uint16_t flags);

// Helpers of the archive tests: header bytes built by hand (every byte under
// the test's control, so damaged and unusual headers can be made), archives in
// temporary files, and a reader opened on them.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "crypt/crc32.hpp"
#include "platform/error_reporter.hpp"

using Bytes = std::vector<uint8_t>;

// One header: fields appended in order; Finish fills HeaderSize (unless given)
// and HeaderCrc (over the first crcBytes bytes, 0 = all; or a wrong value).
class RawHeader {
 public:
  RawHeader(uint8_t type, uint16_t flags) {
    Le16(0);
    Le8(type);
    Le16(flags);
    Le16(0);
  }
  RawHeader& Le8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  RawHeader& Le16(uint16_t v) {
    return Le8(static_cast<uint8_t>(v)).Le8(static_cast<uint8_t>(v >> 8));
  }
  RawHeader& Le32(uint32_t v) {
    return Le16(static_cast<uint16_t>(v)).Le16(static_cast<uint16_t>(v >> 16));
  }
  RawHeader& Add(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  RawHeader& Add(const std::string& s) { return Add(Bytes(s.begin(), s.end())); }
  Bytes Finish(size_t crcBytes = 0, bool breakCrc = false, int headerSize = -1) {
    size_t size = headerSize >= 0 ? static_cast<size_t>(headerSize) : bytes.size();
    bytes[5] = static_cast<uint8_t>(size);
    bytes[6] = static_cast<uint8_t>(size >> 8);
    size_t covered = crcBytes != 0 ? crcBytes : bytes.size();
    uint32_t crc = ~Crc32Update(0xFFFFFFFFu, bytes.data() + 2, covered - 2);
    if (breakCrc) crc ^= 0x5555;
    bytes[0] = static_cast<uint8_t>(crc);
    bytes[1] = static_cast<uint8_t>(crc >> 8);
    return bytes;
  }
  Bytes bytes;
};

inline Bytes Signature() {
  return Bytes(kSignature, kSignature + kSignatureSize);
}

inline Bytes MainHeaderBytes(uint16_t flags = 0, bool breakCrc = false) {
  return RawHeader(kMainHeaderType, flags).Le16(0).Le32(0).Finish(0, breakCrc);
}

inline Bytes EndHeaderBytes() {
  return RawHeader(kEndHeaderType, 0).Finish();
}

// The fixed part of a file or service header up to Attributes.
inline RawHeader FileHeaderStart(uint8_t type, uint16_t flags, uint32_t packed, uint32_t unpacked,
                                 uint16_t nameSize, uint8_t host = kHostWin32,
                                 uint32_t attributes = kAttrArchive, uint32_t crc = 0,
                                 uint32_t dosTime = 0x5A6E5A2F, uint8_t version = kVersion29) {
  RawHeader h(type, flags);
  h.Le32(packed).Le32(unpacked).Le8(host).Le32(crc).Le32(dosTime).Le8(version).Le8(kMethodStored);
  h.Le16(nameSize).Le32(attributes);
  return h;
}

// A stored file entry with its data.
inline Bytes StoredFile(const std::string& name, const std::string& data, uint16_t flags = 0,
                        bool breakCrc = false) {
  Bytes out =
      FileHeaderStart(kFileHeaderType, flags, static_cast<uint32_t>(data.size()),
                      static_cast<uint32_t>(data.size()), static_cast<uint16_t>(name.size()),
                      kHostWin32, kAttrArchive, Crc32(data.data(), data.size()))
          .Add(name)
          .Finish(0, breakCrc);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A stored service sub-block with its data.
inline Bytes StoredService(const std::string& name, const Bytes& data, uint32_t attributes = 0,
                           bool breakCrc = false) {
  Bytes out =
      FileHeaderStart(kServiceType, 0, static_cast<uint32_t>(data.size()),
                      static_cast<uint32_t>(data.size()), static_cast<uint16_t>(name.size()),
                      kHostWin32, attributes, Crc32(data.data(), data.size()))
          .Add(name)
          .Finish(0, breakCrc);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A file in the test's temporary folder, deleted at the end.
class TempArchive {
 public:
  explicit TempArchive(const Bytes& bytes) {
    static int counter = 0;
    path = ::testing::TempDir() + "zof_archive_" + std::to_string(getpid()) + "_" +
           std::to_string(counter++) + ".zof";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempArchive() { std::remove(path.c_str()); }
  std::string path;
};

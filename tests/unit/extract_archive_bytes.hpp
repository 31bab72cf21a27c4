// Hand-built archives for the extraction tests: every byte under the test's
// control, so damaged, hostile and unusual headers can be made (the archive
// writer only makes sound ones).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/format.hpp"
#include "crypt/crc32.hpp"
#include "platform/encoding.hpp"

struct TestEntry {
  std::string Name;           // raw name bytes (OEM, or UTF-8 with FileUnicodeName)
  std::vector<uint8_t> Data;  // the data area as stored
  uint16_t Flags = 0;
  uint8_t Method = kMethodStored;
  uint8_t Version = kVersion29;
  uint8_t Host = kHostWin32;
  uint32_t Attributes = kAttrArchive;
  uint32_t DosTime = (45u << 25) | (3u << 21) | (14u << 16) | (10u << 11) | (20u << 5) | 15u;
  bool HasCrc = false;  // use Crc below instead of the data's CRC
  uint32_t Crc = 0;
  bool HasUnpackedSize = false;
  uint64_t UnpackedSize = 0;
  bool HasPackedSize = false;  // claim another packed size than Data.size()
  uint64_t PackedSize = 0;
  bool BreakHeaderCrc = false;
  uint8_t Type = kFileHeaderType;
  std::vector<uint8_t> ServiceData;
};

class TestArchive {
 public:
  explicit TestArchive(uint16_t mainFlags = 0) {
    bytes_.assign(kSignature, kSignature + kSignatureSize);
    std::vector<uint8_t> main = {0, 0, kMainHeaderType, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
    StoreLe16(main, 3, mainFlags);
    Seal(main, false);
    Append(main);
  }

  TestArchive& File(const TestEntry& e) {
    bool large = (e.Flags & FileLargeSizes) != 0;
    uint64_t packed = e.HasPackedSize ? e.PackedSize : e.Data.size();
    uint64_t unpacked = e.HasUnpackedSize ? e.UnpackedSize : e.Data.size();
    std::vector<uint8_t> h(kFileHeaderFixedSize + (large ? 8 : 0), 0);
    h[2] = e.Type;
    StoreLe16(h, 3, e.Flags);
    StoreLe32(h, 7, static_cast<uint32_t>(packed));
    StoreLe32(h, 11, static_cast<uint32_t>(unpacked));
    h[15] = e.Host;
    StoreLe32(h, 16, e.HasCrc ? e.Crc : Crc32(e.Data.data(), e.Data.size()));
    StoreLe32(h, 20, e.DosTime);
    h[24] = e.Version;
    h[25] = e.Method;
    StoreLe16(h, 26, static_cast<uint16_t>(e.Name.size()));
    StoreLe32(h, 28, e.Attributes);
    if (large) {
      StoreLe32(h, 32, static_cast<uint32_t>(packed >> 32));
      StoreLe32(h, 36, static_cast<uint32_t>(unpacked >> 32));
    }
    h.insert(h.end(), e.Name.begin(), e.Name.end());
    h.insert(h.end(), e.ServiceData.begin(), e.ServiceData.end());
    StoreLe16(h, 5, static_cast<uint16_t>(h.size()));
    Seal(h, e.BreakHeaderCrc);
    Append(h);
    Append(e.Data);
    return *this;
  }

  // A block of another type (a trailer, say) with no data.
  TestArchive& Block(uint8_t type, uint16_t flags = 0) {
    std::vector<uint8_t> h = {0, 0, type, 0, 0, 7, 0};
    StoreLe16(h, 3, flags);
    Seal(h, false);
    Append(h);
    return *this;
  }

  TestArchive& End() { return Block(kEndHeaderType); }

  std::vector<uint8_t>& Bytes() { return bytes_; }

  void Save(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes_.data(), 1, bytes_.size(), f);
    std::fclose(f);
  }

 private:
  static void Seal(std::vector<uint8_t>& h, bool broken) {
    uint32_t crc = ~Crc32Update(0xFFFFFFFFu, h.data() + 2, h.size() - 2);
    StoreLe16(h, 0, (crc & 0xFFFF) ^ (broken ? 0x5555 : 0));
  }
  void Append(const std::vector<uint8_t>& v) { bytes_.insert(bytes_.end(), v.begin(), v.end()); }

  std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Block header bytes for the archive writer.
#include "pack/header_writer.hpp"

#include "crypt/crc32.hpp"

namespace {

// Room for a file header with a short name and its times: most headers
// are written without the buffer growing.
constexpr size_t kUsualHeaderSize = 96;

}  // namespace

// The fixed part is laid out as bytes 0..1 HeaderCrc, 2 type, 3..4 flags and 5..6 HeaderSize.
// Every Put appends after these.
HeaderWriter::HeaderWriter(uint8_t type, uint16_t flags) {
  bytes_.reserve(kUsualHeaderSize);
  Put16(0);  // HeaderCrc, filled by Finish
  Put8(type);
  Put16(flags);
  Put16(0);  // HeaderSize, filled by Finish
}

void HeaderWriter::Put16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  PutBytes(bytes, sizeof(bytes));
}

void HeaderWriter::Put32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  PutBytes(bytes, sizeof(bytes));
}

void HeaderWriter::PutBytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

// Flags sit at a fixed place, so they can be changed at any time before Finish, which reads them
// for the CRC.
void HeaderWriter::SetFlags(uint16_t flags) {
  bytes_[3] = static_cast<uint8_t>(flags);
  bytes_[4] = static_cast<uint8_t>(flags >> 8);
}

const std::vector<uint8_t>& HeaderWriter::Finish(size_t crcCoveredSize) {
  size_t size = bytes_.size();
  // Only 16 bits are stored, so headers longer than 65535 bytes would wrap.
  bytes_[5] = static_cast<uint8_t>(size);
  bytes_[6] = static_cast<uint8_t>(size >> 8);
  size_t covered = crcCoveredSize == 0 ? size : crcCoveredSize;
  // The CRC starts after its own two bytes and keeps only the low 16 bits of the CRC-32. For a
  // bare 7-byte end header it covers bytes 2..6.
  uint32_t crc = ~Crc32Update(0xFFFFFFFFu, bytes_.data() + 2, covered - 2);
  bytes_[0] = static_cast<uint8_t>(crc);
  bytes_[1] = static_cast<uint8_t>(crc >> 8);
  return bytes_;
}

uint32_t ToDosTime(const TimeStamp& time) {
  // Years before 1980 cannot be stored, so they become the earliest DOS date.
  if (time.Year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  // Years past 1980 + 127 are clamped to the 7-bit field.
  uint32_t year = time.Year - 1980 > 127 ? 127 : time.Year - 1980;
  // The fields are packed as year from bit 25, month from 21, day from 16, hour from 11, minute
  // from 5, and half the seconds in bits 0..4.
  return (year << 25) | ((time.Month & 0xF) << 21) | ((time.Day & 0x1F) << 16) |
         ((time.Hour & 0x1F) << 11) | ((time.Minute & 0x3F) << 5) | ((time.Second / 2) & 0x1F);
}

namespace {

// Fraction bytes needed: the low zero bytes of the 24-bit value are left out.
unsigned FractionBytes(uint32_t fraction) {
  // Example: 0x123400 needs two bytes, 0x34 then 0x12. 0x120000 needs one.
  if (fraction == 0) return 0;
  if ((fraction & 0xFF) != 0) return 3;
  if ((fraction & 0xFF00) != 0) return 2;
  return 1;
}

}  // namespace

std::vector<uint8_t> BuildExtendedTimes(const EntryTimes& times) {
  const TimeStamp* all[kExtTimeGroups] = {&times.Modification, &times.Creation, &times.Access,
                                          &times.Archiving};
  uint16_t flags = 0;
  std::vector<uint8_t> groups;
  for (int k = 0; k < kExtTimeGroups; ++k) {
    const TimeStamp& time = *all[k];
    if (time.Year == 0) continue;
    // The fraction field holds 24 bits, so larger values are clamped.
    uint32_t fraction = time.Fraction > 0xFFFFFF ? 0xFFFFFF : time.Fraction;
    // DosTime holds only even seconds. Pre-1980 times are stored as a fixed date, so their seconds
    // are not marked.
    bool odd = (time.Second & 1) != 0 && time.Year >= 1980;
    unsigned count = FractionBytes(fraction);
    // The header's own DosTime field already holds the modification time.
    if (k == 0 && !odd && count == 0) continue;  // DosTime says it all
    unsigned group = kExtTimePresent | (odd ? kExtTimeOddSecond : 0) | count;
    flags = static_cast<uint16_t>(flags | (group << ExtTimeShift(k)));
    // Times other than modification carry their own DosTime before the fraction bytes.
    if (k > 0) {
      uint32_t dos = ToDosTime(time);
      for (int i = 0; i < 4; ++i) groups.push_back(static_cast<uint8_t>(dos >> (8 * i)));
    }
    for (unsigned j = 0; j < count; ++j) {
      groups.push_back(static_cast<uint8_t>(fraction >> (8 * (3 - count + j))));
    }
  }
  // With no group, FileExtTime stays clear and no area is written.
  if (flags == 0) return {};
  std::vector<uint8_t> area = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
  area.insert(area.end(), groups.begin(), groups.end());
  return area;
}

std::vector<uint8_t> BuildFileHeader(const FileHeaderFields& fields) {
  uint16_t flags = fields.Flags;
  // Sizes are written large when forced, when the packed size needs more than 32 bits, or when a
  // known unpacked size does.
  const bool large = fields.LargeSizes || fields.PackedSize > 0xFFFFFFFFu ||
                     (fields.UnpackedSize > 0xFFFFFFFFu && !fields.UnknownSize);
  if (large) flags |= FileLargeSizes;
  if (fields.HasSalt) flags |= FileHasSalt;
  std::vector<uint8_t> times = BuildExtendedTimes(fields.Times);
  if (!times.empty()) flags |= FileExtTime;

  HeaderWriter header(fields.Type, flags);
  header.Put32(static_cast<uint32_t>(fields.PackedSize));
  // An unknown size takes the marker value only in the 32-bit form. In the large form the unpacked
  // value is split as given.
  header.Put32(fields.UnknownSize && !large ? kUnknownSize
                                            : static_cast<uint32_t>(fields.UnpackedSize));
  header.Put8(fields.HostSystem);
  header.Put32(fields.DataCrc);
  header.Put32(ToDosTime(fields.Times.Modification));
  header.Put8(fields.NeededVersion);
  header.Put8(fields.Method);
  header.Put16(static_cast<uint16_t>(fields.Name.size()));
  header.Put32(fields.Attributes);
  // The high halves come after Attributes and before the name.
  if (large) {
    header.Put32(static_cast<uint32_t>(fields.PackedSize >> 32));
    header.Put32(static_cast<uint32_t>(fields.UnpackedSize >> 32));
  }
  header.PutBytes(fields.Name.data(), fields.Name.size());
  header.PutBytes(fields.ServiceData.data(), fields.ServiceData.size());
  if (fields.HasSalt) header.PutBytes(fields.Salt, kSaltSize);
  header.PutBytes(times.data(), times.size());
  return header.Finish();
}

std::vector<uint8_t> BuildMainHeader(uint16_t flags) {
  HeaderWriter header(kMainHeaderType, flags);
  header.Put16(0);  // MainReserved1
  header.Put32(0);  // MainReserved2
  // The cipher version byte is written only when the flag announces it.
  if ((flags & MainHasCipherVersion) != 0) header.Put8(kMaxHeaderCipherVersion);
  return header.Finish();
}

std::vector<uint8_t> BuildEndHeader(uint16_t flags) {
  HeaderWriter header(kEndHeaderType, flags);
  return header.Finish();
}

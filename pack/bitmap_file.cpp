// A .bmp file: a 14-byte file header ("BM", file size, two reserved words, the
// offset of the pixels), the bitmap header, optional masks and colour table,
// and the pixels at that offset.
#include "pack/bitmap_file.hpp"

#include "pack/dib_header.hpp"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

}  // namespace

// Reads the header through ReadDibHeader, then rebuilds the resource. Every check comes before the
// first byte is appended, so on failure only error is set and bitmap stays as it was reset.
bool ParseBitmapFile(const std::vector<uint8_t>& file, BitmapResource& bitmap, std::string& error) {
  bitmap = BitmapResource();
  if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M') {
    error = "not a bitmap file";
    return false;
  }
  DibHeader header;
  if (!ReadDibHeader(file.data() + kFileHeaderSize, file.size() - kFileHeaderSize, header, error)) {
    return false;
  }
  const size_t headerEnd = kFileHeaderSize + header.HeaderSize;
  const size_t masks = header.MaskBytes();
  const uint32_t entries = header.PaletteEntries();
  const uint64_t paletteSize = uint64_t{entries} * header.PaletteEntrySize();
  const uint32_t pixelsAt = LoadLe32(file, 10);
  const uint64_t pixels = header.PixelBytes();
  // The masks and colour table must end before the pixel offset, and the pixels must fit in the
  // file. With a 40-byte 8-bit header and no ColorsUsed, headerEnd is 54 and the table holds 256
  // four-byte entries, so the pixels cannot start before byte 1078.
  if (pixelsAt < headerEnd + masks + paletteSize || !Fits(file.size(), pixelsAt, pixels)) {
    error = "the bitmap's pixels are cut short";
    return false;
  }

  std::vector<uint8_t>& out = bitmap.Data;
  AppendLe32(out, kInfoHeaderSize);
  AppendLe32(out, static_cast<uint32_t>(header.Width));
  AppendLe32(out, static_cast<uint32_t>(header.Height));
  AppendLe16(out, 1);
  AppendLe16(out, header.BitCount);
  AppendLe32(out, header.Compression);
  AppendLe32(out, static_cast<uint32_t>(pixels));
  // A core header has no resolution fields, so both pixels-per-metre values become 0.
  const bool core = header.HeaderSize == 12;
  AppendLe32(out, core ? 0 : LoadLe32(file, kFileHeaderSize + 24));  // pixels per metre
  AppendLe32(out, core ? 0 : LoadLe32(file, kFileHeaderSize + 28));
  AppendLe32(out, entries);
  // The count goes in twice, as colours used and colours important, so the table's length is
  // stated outright.
  AppendLe32(out, entries);
  if (header.Compression == DibHeader::kBitFields) {
    // After a 40-byte header the masks follow it; longer headers hold them.
    const size_t at = masks != 0 ? headerEnd : kFileHeaderSize + 40;
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + 12));
  }
  const size_t palette = headerEnd + masks;
  for (uint32_t i = 0; i < entries; ++i) {
    // Each entry is copied as its first three bytes plus a zero. This widens a core header's
    // 3-byte entries: 256 of them grow from 768 to 1024 bytes.
    const size_t at = palette + i * header.PaletteEntrySize();
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + 3));
    out.push_back(0);
  }
  out.insert(out.end(), file.begin() + pixelsAt,
             file.begin() + static_cast<std::ptrdiff_t>(pixelsAt + pixels));
  // Data keeps the signed height, so a top-down bitmap stays top-down there, while Height holds
  // only its magnitude.
  bitmap.Width = static_cast<uint32_t>(header.Width);
  bitmap.Height = header.AbsHeight();
  return true;
}

/*
 * Parses a core-size or longer bitmap header into DibHeader. It rejects planes, bit counts,
 * compressions, sides and colour tables that fail its checks. From the result it derives the
 * length of the colour table and the byte size of the pixels. PaletteEntries and PixelBytes rely
 * on those checks (positive width, non-zero ImageSize for RLE), so the header should come from
 * ReadDibHeader first.
 */
#include "pack/dib_header.hpp"

#include "platform/encoding.hpp"

uint32_t DibHeader::PaletteEntries() const {
  if (ColorsUsed != 0) return ColorsUsed;
  // ColorsUsed 0 means the full table at 8 bits or fewer (4 bits gives 16 entries) and no table
  // above that.
  return BitCount <= 8 ? 1u << BitCount : 0;
}

uint64_t DibHeader::PixelBytes() const {
  if (Compression == kRle8 || Compression == kRle4) return ImageSize;
  // Rows are padded to 32 bits. A width of 3 at 24 bits is 72 bits, rounded up to 12 bytes, times
  // the number of rows.
  return RowBytes(static_cast<uint32_t>(Width), BitCount) * AbsHeight();
}

bool ReadDibHeader(const uint8_t* data, size_t size, DibHeader& header, std::string& error) {
  header = DibHeader();
  if (size < 12) {
    error = "the bitmap header is cut short";
    return false;
  }
  header.HeaderSize = LoadLe32(data);
  uint32_t planes = 0;
  // A core header has 16-bit sides and no compression or colour count, so those stay 0 (kRgb, full
  // table).
  if (header.HeaderSize == 12) {
    header.Width = LoadLe16(data + 4);
    header.Height = LoadLe16(data + 6);
    planes = LoadLe16(data + 8);
    header.BitCount = LoadLe16(data + 10);
  } else if (header.HeaderSize == 40 || header.HeaderSize == 52 || header.HeaderSize == 56 ||
             header.HeaderSize == 108 || header.HeaderSize == 124) {
    if (size < header.HeaderSize) {
      error = "the bitmap header is cut short";
      return false;
    }
    header.Width = static_cast<int32_t>(LoadLe32(data + 4));
    header.Height = static_cast<int32_t>(LoadLe32(data + 8));
    planes = LoadLe16(data + 12);
    header.BitCount = LoadLe16(data + 14);
    header.Compression = LoadLe32(data + 16);
    header.ImageSize = LoadLe32(data + 20);
    header.ColorsUsed = LoadLe32(data + 32);
  } else {
    error = "unknown bitmap header size " + std::to_string(header.HeaderSize);
    return false;
  }
  const uint32_t bits = header.BitCount;
  if (planes != 1 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    error = "unsupported bitmap format (" + std::to_string(bits) + " bits per pixel, " +
            std::to_string(planes) + " planes)";
    return false;
  }
  const uint32_t c = header.Compression;
  const bool fitting = c == DibHeader::kRgb || (c == DibHeader::kRle8 && bits == 8) ||
                       (c == DibHeader::kRle4 && bits == 4) ||
                       (c == DibHeader::kBitFields && (bits == 16 || bits == 32));
  if (!fitting) {
    error = "unsupported bitmap compression " + std::to_string(c);
    return false;
  }
  if (header.Width <= 0 || header.Height == 0 ||
      static_cast<uint32_t>(header.Width) > kMaxDibSide || header.AbsHeight() > kMaxDibSide) {
    error = "bitmap size " + std::to_string(header.Width) + " x " + std::to_string(header.Height) +
            " is out of range";
    return false;
  }
  if (header.Height < 0 && c != DibHeader::kRgb && c != DibHeader::kBitFields) {
    error = "a compressed bitmap cannot be stored top-down";
    return false;
  }
  // At most 2^bits entries at 8 bits or fewer, and 256 otherwise: 17 colours at 4 bits fail.
  if ((bits <= 8 && header.ColorsUsed > (1u << bits)) || header.ColorsUsed > 256) {
    error = "the bitmap's colour table is too large";
    return false;
  }
  // PixelBytes takes an RLE bitmap's size from ImageSize, so 0 cannot stand in for it.
  if ((c == DibHeader::kRle8 || c == DibHeader::kRle4) && header.ImageSize == 0) {
    error = "a compressed bitmap without its data size";
    return false;
  }
  return true;
}

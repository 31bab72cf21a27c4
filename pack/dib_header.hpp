// The header of a device-independent bitmap (the pixel format of .bmp files
// and of the images inside .ico files): read, checked, and what it implies for
// the sizes of the colour table and the pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DibHeader {
  uint32_t HeaderSize = 0;  // 12 (core), 40, 52, 56, 108 or 124
  int32_t Width = 0;
  int32_t Height = 0;  // negative: rows stored top-down
  uint32_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t ImageSize = 0;
  uint32_t ColorsUsed = 0;

  uint32_t AbsHeight() const { return Height < 0 ? 0u - static_cast<uint32_t>(Height) : Height; }
  // Entries in the colour table that follows the header (and the masks).
  uint32_t PaletteEntries() const;
  // Bytes of one palette entry: 3 after a core header, else 4.
  uint32_t PaletteEntrySize() const { return HeaderSize == 12 ? 3 : 4; }
  // The three colour masks after a 40-byte header with bit fields.
  uint32_t MaskBytes() const { return HeaderSize == 40 && Compression == kBitFields ? 12 : 0; }
  // Bytes of one row of rows pixels of the given width, padded to 32 bits.
  static uint64_t RowBytes(uint64_t width, uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
  }
  // Bytes of the pixels: from the sizes for uncompressed data, else ImageSize.
  uint64_t PixelBytes() const;

  static constexpr uint32_t kRgb = 0;
  static constexpr uint32_t kRle8 = 1;
  static constexpr uint32_t kRle4 = 2;
  static constexpr uint32_t kBitFields = 3;
};

// The largest side accepted for a picture in a module (pixels).
constexpr uint32_t kMaxDibSide = 4096;

// Reads and checks the header at data (size bytes available); false with a
// reason when it is not one the system's loaders show.
bool ReadDibHeader(const uint8_t* data, size_t size, DibHeader& header, std::string& error);

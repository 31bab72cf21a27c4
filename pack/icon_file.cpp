// An .ico file: a 6-byte directory header (0, type 1, count), 16-byte entries
// (width, height, colours, 0, planes, bits, size, offset) and the images. The
// group resource has the same header and 14-byte entries whose last field is
// the icon's resource number instead of the offset. Sizes and depths in the
// group are taken from the images themselves, not from the file's entries.
#include "pack/icon_file.hpp"

#include <algorithm>

#include "pack/dib_header.hpp"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t GetBig32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Needs at least 29 bytes: the 8-byte signature, the IHDR chunk's length and type (8), and its 13
// data bytes. Width and height are the first two IHDR fields, at 16 and 20. BitCount is set to 32
// whatever depth the PNG itself declares.
bool ReadPngImage(const uint8_t* data, size_t size, IconImage& image, std::string& error) {
  // Signature, then the IHDR chunk: length 13, type, width, height.
  if (size < 8 + 8 + 13 || GetBig32(data + 8) != 13 || data[12] != 'I' || data[13] != 'H' ||
      data[14] != 'D' || data[15] != 'R') {
    error = "a PNG image without its header chunk";
    return false;
  }
  image.Width = GetBig32(data + 16);
  image.Height = GetBig32(data + 20);
  image.BitCount = 32;
  if (image.Width == 0 || image.Height == 0 || image.Width > 256 || image.Height > 256) {
    error = "a PNG image of " + std::to_string(image.Width) + " x " + std::to_string(image.Height) +
            " pixels (icons have 1 to 256)";
    return false;
  }
  return true;
}

// Accepts only a 40-byte header with no compression and a positive, even height, because the
// stored height counts the colour rows and the mask rows together.
bool ReadDibImage(const uint8_t* data, size_t size, IconImage& image, std::string& error) {
  DibHeader header;
  if (!ReadDibHeader(data, size, header, error)) return false;
  if (header.HeaderSize != 40 || header.Compression != DibHeader::kRgb || header.Height <= 0 ||
      (header.Height & 1) != 0) {
    error = "an image that is not an uncompressed icon bitmap";
    return false;
  }
  image.Width = static_cast<uint32_t>(header.Width);
  // For example, a stored height of 64 gives a 32-row image with 32 colour rows and 32 mask rows.
  image.Height = header.AbsHeight() / 2;  // colour rows, then the mask rows
  image.BitCount = header.BitCount;
  if (image.Width > 256 || image.Height > 256) {
    error = "an image larger than 256 x 256 pixels";
    return false;
  }
  // The bytes the image must hold: the header, 4 bytes per palette entry, then each row's colour
  // bytes plus its 1-bit mask bytes, times the rows.
  const uint64_t needed =
      header.HeaderSize + uint64_t{header.PaletteEntries()} * 4 +
      (DibHeader::RowBytes(image.Width, image.BitCount) + DibHeader::RowBytes(image.Width, 1)) *
          image.Height;
  if (needed > size) {
    error = "an image whose pixels are cut short";
    return false;
  }
  return true;
}

}  // namespace

bool ParseIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>& images,
                   std::string& error) {
  // Cleared first, so on failure it keeps only the images read before the one that failed.
  images.clear();
  if (file.size() < 6 || LoadLe16(file, 0) != 0 || LoadLe16(file, 2) != 1) {
    error = "not an icon file";
    return false;
  }
  // The entry count must be 1 to kMaxIconImages, and all its 16-byte entries must lie within the
  // file.
  const size_t count = LoadLe16(file, 4);
  if (count == 0 || count > kMaxIconImages) {
    error = "an icon file with " + std::to_string(count) + " images (1 to " +
            std::to_string(kMaxIconImages) + " are accepted)";
    return false;
  }
  if (!Fits(file.size(), 6, count * 16)) {
    error = "the icon directory is cut short";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + i * 16;
    // Only the size and offset are taken from the entry; its width, height and colour fields are
    // ignored.
    const uint32_t size = LoadLe32(file, entry + 8);
    const uint32_t offset = LoadLe32(file, entry + 12);
    const std::string which = "image " + std::to_string(i + 1) + ": ";
    // A zero size is rejected here, so every accepted image has at least one byte.
    if (size == 0 || !Fits(file.size(), offset, size)) {
      error = which + "lies beyond the end of the file";
      return false;
    }
    IconImage image;
    const uint8_t* data = file.data() + offset;
    // Images that start with the PNG signature are read as PNG, and all others as bitmaps.
    const bool png = size >= 8 && std::equal(kPngSignature, kPngSignature + 8, data);
    if (!(png ? ReadPngImage(data, size, image, error) : ReadDibImage(data, size, image, error))) {
      // Prefixes the reason with the 1-based image number.
      error = which + error;
      return false;
    }
    image.Data.assign(data, data + size);
    images.push_back(std::move(image));
  }
  return true;
}

// ids must hold at least images.size() numbers, one for each image in the same order.
std::vector<uint8_t> BuildIconGroup(const std::vector<IconImage>& images,
                                    const std::vector<uint16_t>& ids) {
  std::vector<uint8_t> group;
  AppendLe16(group, 0);
  AppendLe16(group, 1);
  AppendLe16(group, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    // The byte fields write 256 as 0.
    group.push_back(static_cast<uint8_t>(image.Width >= 256 ? 0 : image.Width));
    group.push_back(static_cast<uint8_t>(image.Height >= 256 ? 0 : image.Height));
    // Depths below 8 give the colour count, e.g. 4 bits gives 16; depths of 8 or more write 0.
    group.push_back(static_cast<uint8_t>(image.BitCount < 8 ? 1u << image.BitCount : 0));
    group.push_back(0);
    AppendLe16(group, 1);
    AppendLe16(group, image.BitCount);
    AppendLe32(group, static_cast<uint32_t>(image.Data.size()));
    // The 14-byte entry is 4 single bytes, planes, bits, the size and this 16-bit number.
    AppendLe16(group, ids[i]);
  }
  return group;
}

bool ReadIconGroupIds(const std::vector<uint8_t>& group, std::vector<uint16_t>& ids) {
  ids.clear();
  // The reserved and type fields are not checked. A count of 0 gives no ids and true.
  if (group.size() < 6) return false;
  const size_t count = LoadLe16(group, 4);
  if (!Fits(group.size(), 6, count * 14)) return false;
  for (size_t i = 0; i < count; ++i) ids.push_back(LoadLe16(group, 6 + i * 14 + 12));
  return true;
}

// The packer's reading of .bmp files: any bytes either give a bitmap resource
// whose header describes exactly the bytes that follow it, or a reason.
#include <cstdint>
#include <string>

#include "pack/bitmap_file.hpp"
#include "pack/dib_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  BitmapResource bitmap;
  std::string error;
  if (!ParseBitmapFile(file, bitmap, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  DibHeader header;
  if (!ReadDibHeader(bitmap.Data.data(), bitmap.Data.size(), header, error)) __builtin_trap();
  const uint64_t expected = header.HeaderSize + header.MaskBytes() +
                            uint64_t{header.PaletteEntries()} * 4 + header.PixelBytes();
  if (expected != bitmap.Data.size()) __builtin_trap();
  return 0;
}

// The packer's reading of .ico files: any bytes either give images whose
// group resource can be built, or a reason.
#include <cstdint>
#include <string>
#include <vector>

#include "pack/icon_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  std::vector<IconImage> images;
  std::string error;
  if (!ParseIconFile(file, images, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < images.size(); ++i) ids.push_back(static_cast<uint16_t>(i + 1));
  std::vector<uint16_t> back;
  if (!ReadIconGroupIds(BuildIconGroup(images, ids), back) || back != ids) __builtin_trap();
  return 0;
}

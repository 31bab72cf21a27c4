// The PE resource reader on module files, and the rewrite behind branding:
// whatever an image holds, reading its resources either fails with a reason,
// or gives resources that a rewritten image gives back unchanged (compared
// through the section the writer builds from each list, which orders them and
// keeps one of each type, name and language).
#include <cstdint>
#include <string>
#include <vector>

#include "pack/resource_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  std::vector<Resource> resources;
  std::string error;
  if (!ReadResources(image, resources, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!ReplaceResources(image, resources, error)) return 0;
  std::vector<Resource> again;
  if (!ReadResources(image, again, error)) __builtin_trap();
  if (BuildResourceSection(resources, 0x1000) != BuildResourceSection(again, 0x1000)) {
    __builtin_trap();
  }
  return 0;
}

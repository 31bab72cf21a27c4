// .bmp files as bitmap resources: the file header is dropped and the rest is
// rewritten in the one layout every loader reads (a 40-byte header, the masks
// for bit fields, a colour table of explicit length, the pixels).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding.hpp"

struct BitmapResource {
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::vector<uint8_t> Data;
};

// False with a reason when the file is no bitmap the module can show.
bool ParseBitmapFile(const std::vector<uint8_t>& file, BitmapResource& bitmap, std::string& error);

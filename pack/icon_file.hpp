// .ico files: their images, checked, and the icon group resource that lists
// them. Each image becomes one icon resource; the group names them by number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding.hpp"

struct IconImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t BitCount = 0;
  std::vector<uint8_t> Data;  // a DIB with its colour and mask rows, or a PNG file
};

// The most images accepted from one .ico file.
constexpr size_t kMaxIconImages = 64;

// Reads every image of an .ico file; false with a reason when it is no icon
// file or an image is damaged.
bool ParseIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>& images,
                   std::string& error);

// The icon group resource: the images with their icon resource numbers.
std::vector<uint8_t> BuildIconGroup(const std::vector<IconImage>& images,
                                    const std::vector<uint16_t>& ids);

// The resource numbers an icon group names; false when it is damaged.
bool ReadIconGroupIds(const std::vector<uint8_t>& group, std::vector<uint16_t>& ids);

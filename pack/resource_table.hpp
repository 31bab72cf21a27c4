// The resources of a PE image as a flat list (type, name, language, data), read
// from the image's resource directory and written back as a new resource
// section. ReplaceResources puts the new section in place of the old one,
// moving a relocation section behind it, or appends it as a new section when
// the old one cannot be resized; the checksum is updated.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding.hpp"

// Standard resource types.
enum ResourceType : uint16_t {
  kRtBitmap = 2,
  kRtIcon = 3,
  kRtDialog = 5,
  kRtGroupIcon = 14,
  kRtVersion = 16,
};

// A type or name: a number, or (Named) a UTF-16 string.
struct ResourceKey {
  bool Named = false;
  uint16_t Id = 0;
  std::u16string Text;

  static ResourceKey Number(uint16_t id) {
    ResourceKey key;
    key.Id = id;
    return key;
  }
  bool Is(uint16_t id) const { return !Named && Id == id; }
  bool operator==(const ResourceKey& other) const {
    return Named == other.Named && (Named ? Text == other.Text : Id == other.Id);
  }
  // Directory order: names (by their units) before numbers (ascending).
  bool operator<(const ResourceKey& other) const {
    if (Named != other.Named) return Named;
    return Named ? Text < other.Text : Id < other.Id;
  }
};

struct Resource {
  ResourceKey Type;
  ResourceKey Name;
  uint16_t Language = 0;
  uint32_t CodePage = 0;
  std::vector<uint8_t> Data;
};

// Reads every resource of the image in bytes; false with a reason when the
// resource directory is damaged. An image without resources gives an empty list.
bool ReadResources(const std::vector<uint8_t>& bytes, std::vector<Resource>& resources,
                   std::string& error);

// A resource section for the given resources when it is placed at sectionRva.
std::vector<uint8_t> BuildResourceSection(std::vector<Resource> resources, uint32_t sectionRva);

// Rewrites the image in bytes with these resources in place of its own.
bool ReplaceResources(std::vector<uint8_t>& bytes, const std::vector<Resource>& resources,
                      std::string& error);

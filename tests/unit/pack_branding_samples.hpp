// Small files for the branding tests, made here: a PE image with sections and
// resources, .ico and .bmp files, a dialog template.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/resource_table.hpp"
#include "platform/encoding.hpp"

namespace branding_samples {

constexpr uint32_t kFileAlign = 0x200;
constexpr uint32_t kSectionAlign = 0x1000;

struct SampleSection {
  std::string Name;
  std::vector<uint8_t> Data;  // raw bytes (empty: uninitialised, like .bss)
  uint32_t VirtualSize = 0;   // 0: the size of Data
  int Directory = -1;         // the data directory that covers the whole section
};

// A PE32 (is64 false) or PE32+ image with these sections in this order. A
// section named ".rsrc" gets the resources, built for its address.
inline std::vector<uint8_t> MakeImage(bool is64, std::vector<SampleSection> sections,
                                      const std::vector<Resource>& resources = {}) {
  const uint32_t optionalSize = is64 ? 240 : 224;
  const uint32_t headersEnd = 0x80 + 4 + 20 + optionalSize + 40 * (uint32_t(sections.size()) + 1);
  const uint32_t sizeOfHeaders = uint32_t(AlignUp(headersEnd, kFileAlign));
  std::vector<uint8_t> image(sizeOfHeaders, 0);
  image[0] = 'M';
  image[1] = 'Z';
  StoreLe32(image, 0x3C, 0x80);
  StoreLe32(image, 0x80, 0x00004550);
  const size_t file = 0x84, opt = file + 20;
  StoreLe16(image, file, is64 ? 0x8664 : 0x14C);
  StoreLe16(image, file + 2, uint32_t(sections.size()));
  StoreLe16(image, file + 16, optionalSize);
  StoreLe16(image, opt, is64 ? 0x20B : 0x10B);
  StoreLe32(image, opt + 32, kSectionAlign);
  StoreLe32(image, opt + 36, kFileAlign);
  StoreLe32(image, opt + 60, sizeOfHeaders);
  StoreLe32(image, opt + (is64 ? 108 : 92), 16);
  const size_t directories = opt + (is64 ? 112 : 96);
  uint32_t rva = kSectionAlign;
  for (size_t i = 0; i < sections.size(); ++i) {
    SampleSection& s = sections[i];
    if (s.Name == ".rsrc") s.Data = BuildResourceSection(resources, rva);
    const size_t entry = opt + optionalSize + i * 40;
    for (size_t c = 0; c < s.Name.size() && c < 8; ++c) image[entry + c] = uint8_t(s.Name[c]);
    const uint32_t virtualSize = s.VirtualSize != 0 ? s.VirtualSize : uint32_t(s.Data.size());
    StoreLe32(image, entry + 8, virtualSize);
    StoreLe32(image, entry + 12, rva);
    if (!s.Data.empty()) {
      StoreLe32(image, entry + 16, uint32_t(AlignUp(s.Data.size(), kFileAlign)));
      StoreLe32(image, entry + 20, uint32_t(image.size()));
      image.insert(image.end(), s.Data.begin(), s.Data.end());
      image.resize(AlignUp(image.size(), kFileAlign), 0);
    }
    if (s.Directory >= 0) {
      StoreLe32(image, directories + size_t(s.Directory) * 8, rva);
      StoreLe32(image, directories + size_t(s.Directory) * 8 + 4, virtualSize);
    }
    rva += uint32_t(AlignUp(virtualSize, kSectionAlign));
  }
  StoreLe32(image, opt + 56, rva);
  return image;
}

inline std::vector<uint8_t> Filled(size_t size, uint8_t seed) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

inline Resource MakeResource(uint16_t type, uint16_t name, uint16_t language,
                             std::vector<uint8_t> data) {
  Resource r;
  r.Type = ResourceKey::Number(type);
  r.Name = ResourceKey::Number(name);
  r.Language = language;
  r.Data = std::move(data);
  return r;
}

// A bitmap DIB header (40 bytes) for an icon image or a .bmp file.
inline std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits,
                                       uint32_t compression = 0, uint32_t imageSize = 0,
                                       uint32_t colors = 0) {
  std::vector<uint8_t> h;
  AppendLe32(h, 40);
  AppendLe32(h, uint32_t(width));
  AppendLe32(h, uint32_t(height));
  AppendLe16(h, 1);
  AppendLe16(h, bits);
  AppendLe32(h, compression);
  AppendLe32(h, imageSize);
  AppendLe32(h, 0);
  AppendLe32(h, 0);
  AppendLe32(h, colors);
  AppendLe32(h, 0);
  return h;
}

// An icon image of size x size pixels, 32 bits, with its mask rows.
inline std::vector<uint8_t> IconDib(uint32_t size, uint8_t seed) {
  std::vector<uint8_t> dib = InfoHeader(int32_t(size), int32_t(size * 2), 32);
  std::vector<uint8_t> pixels = Filled(size * size * 4 + ((size + 31) / 32 * 4) * size, seed);
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  return dib;
}

// A PNG image as far as an icon reader looks: signature and header chunk.
inline std::vector<uint8_t> IconPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
  }
  std::vector<uint8_t> rest = {8, 6, 0, 0, 0,   0x12, 0x34, 0x56, 0x78,
                               0, 0, 0, 0, 'I', 'E',  'N',  'D'};
  png.insert(png.end(), rest.begin(), rest.end());
  return png;
}

inline std::vector<uint8_t> IconFile(const std::vector<std::vector<uint8_t>>& images) {
  std::vector<uint8_t> file;
  AppendLe16(file, 0);
  AppendLe16(file, 1);
  AppendLe16(file, uint32_t(images.size()));
  uint32_t offset = 6 + 16 * uint32_t(images.size());
  for (const std::vector<uint8_t>& image : images) {
    for (int i = 0; i < 8; ++i) file.push_back(0);  // sizes and depth: not trusted
    AppendLe32(file, uint32_t(image.size()));
    AppendLe32(file, offset);
    offset += uint32_t(image.size());
  }
  for (const std::vector<uint8_t>& image : images)
    file.insert(file.end(), image.begin(), image.end());
  return file;
}

// A .bmp file: 24 bits, width x height, rows of the given pixel bytes.
inline std::vector<uint8_t> BitmapFile(int32_t width, int32_t height, uint16_t bits = 24,
                                       uint32_t colors = 0) {
  const uint32_t rows = uint32_t(height < 0 ? -height : height);
  const uint32_t stride = (uint32_t(width) * bits + 31) / 32 * 4;
  const uint32_t palette = (colors != 0 ? colors : (bits <= 8 ? 1u << bits : 0)) * 4;
  std::vector<uint8_t> file = {'B', 'M'};
  AppendLe32(file, 14 + 40 + palette + stride * rows);
  AppendLe32(file, 0);
  AppendLe32(file, 14 + 40 + palette);
  std::vector<uint8_t> header = InfoHeader(width, height, bits, 0, 0, colors);
  file.insert(file.end(), header.begin(), header.end());
  std::vector<uint8_t> rest = Filled(palette + stride * rows, 3);
  file.insert(file.end(), rest.begin(), rest.end());
  return file;
}

// An extended dialog template with one control per (id, width, height).
inline std::vector<uint8_t> DialogTemplate(const std::vector<std::vector<int>>& controls) {
  std::vector<uint8_t> d;
  AppendLe16(d, 1);
  AppendLe16(d, 0xFFFF);
  AppendLe32(d, 0);
  AppendLe32(d, 0);
  AppendLe32(d, 0x40 | 0x80000000);  // DS_SETFONT | WS_POPUP
  AppendLe16(d, uint32_t(controls.size()));
  for (int i = 0; i < 4; ++i) AppendLe16(d, 10);
  AppendLe16(d, 0);  // no menu
  AppendLe16(d, 0);  // standard class
  AppendUtf16(d, std::u16string(u"Title"));
  AppendLe16(d, 0);
  AppendLe16(d, 8);
  AppendLe16(d, 400);
  d.push_back(0);
  d.push_back(1);
  AppendUtf16(d, std::u16string(u"MS Sans Serif"));
  AppendLe16(d, 0);
  for (const std::vector<int>& c : controls) {
    PadTo(d, 4);
    AppendLe32(d, 0);
    AppendLe32(d, 0);
    AppendLe32(d, 0x50000000);
    AppendLe16(d, 6);
    AppendLe16(d, 9);
    AppendLe16(d, uint32_t(c[1]));
    AppendLe16(d, uint32_t(c[2]));
    AppendLe32(d, uint32_t(c[0]));
    AppendLe16(d, 0xFFFF);
    AppendLe16(d, 0x82);  // static
    AppendUtf16(d, std::u16string(u"text"));
    AppendLe16(d, 0);
    AppendLe16(d, 0);  // no extra data
  }
  return d;
}

}  // namespace branding_samples

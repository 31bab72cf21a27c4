// Branding an SFX module: .ico and .bmp files read and checked, the version
// resource laid out as the system reads it, the dialog's picture area, and
// the module's resources replaced (or left alone after a bad input).
#include <gtest/gtest.h>

#include "pack/bitmap_file.hpp"
#include "pack/dialog_template.hpp"
#include "pack/icon_file.hpp"
#include "pack/module_branding.hpp"
#include "pack/resource_table.hpp"
#include "pack/version_resource.hpp"
#include "tests/unit/pack_branding_samples.hpp"

using namespace branding_samples;

namespace {

// ParseIconFile keeps each image's bytes exactly as stored, whether a bitmap or a PNG.
// BuildIconGroup then rewrites the directory with the ids given in place of file offsets.
// ReadIconGroupIds reads those ids back in directory order.
TEST(IconFile, ReadsBitmapAndPngImagesAndBuildsTheGroup) {
  const std::vector<uint8_t> dib = IconDib(16, 1);
  const std::vector<uint8_t> png = IconPng(256, 256);
  std::vector<IconImage> images;
  std::string error;
  ASSERT_TRUE(ParseIconFile(IconFile({dib, png}), images, error)) << error;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].Data, dib);
  EXPECT_EQ(images[1].Data, png);
  // Header, then per image: width, height, colours, 0, planes, bits, size, id.
  std::vector<uint8_t> expected = {0, 0, 1, 0, 2, 0, 16, 16, 0, 0, 1, 0, 32, 0};
  // Each group entry ends with a 4-byte size and a 2-byte id, so it takes 14 bytes. The header
  // says type 1 with 2 entries.
  AppendLe32(expected, uint32_t(dib.size()));
  AppendLe16(expected, 7);
  // A 256-pixel PNG is written with width and height bytes of 0, since one byte cannot hold 256.
  // Planes and bits still read 1 and 32.
  const std::vector<uint8_t> second = {0, 0, 0, 0, 1, 0, 32, 0};
  expected.insert(expected.end(), second.begin(), second.end());
  AppendLe32(expected, uint32_t(png.size()));
  AppendLe16(expected, 9);
  // The ids run parallel to the images. The gap between 7 and 9 shows that ids need not be
  // consecutive.
  const std::vector<uint8_t> group = BuildIconGroup(images, {7, 9});
  EXPECT_EQ(group, expected);
  std::vector<uint16_t> ids;
  ASSERT_TRUE(ReadIconGroupIds(group, ids));
  EXPECT_EQ(ids, (std::vector<uint16_t>{7, 9}));
}

// Each case patches one field of a valid one-image file, or builds a broken PNG. Parsing must then
// fail with a message that contains the expected words.
TEST(IconFile, RefusesDamagedFiles) {
  const std::vector<uint8_t> good = IconFile({IconDib(1, 1)});  // a 48-byte image
  // Copies the good file and stores a little-endian value at the given offset: 32 bits when wide,
  // else 16.
  auto with = [&](size_t at, uint32_t value, bool wide = false) {
    std::vector<uint8_t> b = good;
    wide ? StoreLe32(b, at, value) : StoreLe16(b, at, value);
    return b;
  };
  std::vector<uint8_t> noHeaderChunk = IconPng(16, 16);
  // Offset 12 is the type of the first PNG chunk: an 8-byte signature plus a 4-byte length come
  // before it. Overwriting its first letter leaves the image without its header chunk.
  noHeaderChunk[12] = 'X';
  // The image data starts after the 6-byte file header and one 16-byte directory entry. So dib + 8
  // is the bitmap height, dib + 14 the bits per pixel and dib + 16 the compression.
  const size_t dib = 6 + 16;
  // Offset 2 is the file type (2 marks a cursor) and offset 4 the image count. Nine images would
  // need a 150-byte directory. The entry's size sits at 6 + 8, set one byte under the image, and
  // its offset at 6 + 12. An odd height cannot be the doubled height an icon bitmap stores. A PNG
  // of 257 pixels is too wide for the directory.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {"empty", {}, "not an icon file"},
      {"a cursor", with(2, 2), "not an icon file"},
      {"no images", with(4, 0), "0 images"},
      {"directory cut", with(4, 9), "cut short"},
      {"image beyond the end", with(6 + 12, 0x10000, true), "beyond the end"},
      {"pixels cut short", with(6 + 8, 47, true), "pixels are cut short"},
      {"seven bits per pixel", with(dib + 14, 7), "7 bits per pixel"},
      {"compressed", with(dib + 16, 1, true), "compression 1"},
      {"odd height", with(dib + 8, 31, true), "not an uncompressed icon"},
      {"PNG without its header", IconFile({noHeaderChunk}), "header chunk"},
      {"PNG too large", IconFile({IconPng(257, 16)}), "257 x 16"},
  };
  // Both results are checked: the false return, and the message text that a caller would show.
  for (const auto& c : cases) {
    std::vector<IconImage> images;
    std::string error;
    EXPECT_FALSE(ParseIconFile(c.file, images, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

// The 14-byte file header and the 40-byte info header are dropped. The resource holds a fresh info
// header and then the file's bytes from offset 54 on.
TEST(BitmapFile, BecomesAResourceWithAPlainHeader) {
  const std::vector<uint8_t> file = BitmapFile(3, 2);  // rows of 9 bytes padded to 12
  BitmapResource bitmap;
  std::string error;
  ASSERT_TRUE(ParseBitmapFile(file, bitmap, error)) << error;
  EXPECT_EQ(bitmap.Width, 3u);
  EXPECT_EQ(bitmap.Height, 2u);
  std::vector<uint8_t> expected = InfoHeader(3, 2, 24, 0, 24);
  expected.insert(expected.end(), file.begin() + 54, file.end());
  EXPECT_EQ(bitmap.Data, expected);
}

TEST(BitmapFile, ReadsThePixelsWhereTheFileSaysAndWidensACoreColourTable) {
  // A core header (12 bytes), 1 bit per pixel, two colours of 3 bytes, then a
  // gap of 5 bytes before the pixels.
  std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
  // The pixel offset is 37: a 14-byte file header, a 12-byte core header, 6 bytes of colours and
  // the 5-byte gap.
  AppendLe32(file, 14 + 12 + 6 + 5);
  AppendLe32(file, 12);
  // Core header fields are all 16 bits: width 8, height 2, planes 1, bits per pixel 1.
  AppendLe16(file, 8);
  AppendLe16(file, 2);
  AppendLe16(file, 1);
  AppendLe16(file, 1);
  const std::vector<uint8_t> colours = {1, 2, 3, 4, 5, 6};
  file.insert(file.end(), colours.begin(), colours.end());
  // The gap bytes must not reach the resource, so the pixels have to be taken from the stated
  // offset.
  file.insert(file.end(), 5, 0xEE);
  // Eight pixels at 1 bit fill one byte, and each row is padded to 4 bytes.
  const std::vector<uint8_t> pixels = {0xA5, 0, 0, 0, 0x5A, 0, 0, 0};
  file.insert(file.end(), pixels.begin(), pixels.end());
  BitmapResource bitmap;
  std::string error;
  ASSERT_TRUE(ParseBitmapFile(file, bitmap, error)) << error;
  std::vector<uint8_t> expected = InfoHeader(8, 2, 1, 0, 8, 2);
  StoreLe32(expected, 36, 2);  // colours important
  // Each 3-byte core colour becomes a 4-byte entry with a zero fourth byte.
  const std::vector<uint8_t> quads = {1, 2, 3, 0, 4, 5, 6, 0};
  expected.insert(expected.end(), quads.begin(), quads.end());
  expected.insert(expected.end(), pixels.begin(), pixels.end());
  EXPECT_EQ(bitmap.Data, expected);
}

// Each case breaks one thing about a valid 4 x 4 file, and parsing must fail with the expected
// words.
TEST(BitmapFile, RefusesWhatTheDialogCannotShow) {
  const std::vector<uint8_t> good = BitmapFile(4, 4);
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    StoreLe32(b, at, value);
    return b;
  };
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);
  // Offset 14 + 16 is the compression field and 14 + 14 the bits per pixel. This makes an 8-bit
  // run-length bitmap that carries no data size.
  std::vector<uint8_t> rleWithoutSize = with(14 + 16, 1);
  StoreLe16(rleWithoutSize, 14 + 14, 8);
  // A negative height marks the rows as top-down. Compression 1 and a data size of 16 are then
  // added.
  std::vector<uint8_t> topDownRle = BitmapFile(4, -4, 8);
  StoreLe32(topDownRle, 14 + 16, 1);
  StoreLe32(topDownRle, 14 + 20, 16);
  // With offset 10 at 20, the pixels would start inside the headers. Offset 14 + 4 is the width
  // and 14 + 8 the height. The last case asks for more colours than 4 bits per pixel can index.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {"not a bitmap", {'P', 'K', 0, 0}, "not a bitmap file"},
      {"unknown header size", with(14, 64), "header size 64"},
      {"pixels cut short", cut, "cut short"},
      {"pixels before the header ends", with(10, 20), "cut short"},
      {"JPEG inside", with(14 + 16, 4), "compression 4"},
      {"RLE without its size", rleWithoutSize, "without its data size"},
      {"top-down RLE", topDownRle, "top-down"},
      {"no width", with(14 + 4, 0), "out of range"},
      {"huge", with(14 + 8, 100000), "out of range"},
      {"too many colours", BitmapFile(4, 4, 4, 17), "colour table"},
  };
  for (const auto& c : cases) {
    BitmapResource bitmap;
    std::string error;
    EXPECT_FALSE(ParseBitmapFile(c.file, bitmap, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

// ParseDottedVersion takes up to four 16-bit numbers and fills missing parts with 0. It ignores
// anything after the numbers, including a fifth part. It fails on a value above 65535, a leading
// non-digit, or empty text.
TEST(VersionResource, DottedVersions) {
  const struct {
    const char* text;
    bool ok;
    uint16_t parts[4];
  } cases[] = {
      {"1.2.3.4", true, {1, 2, 3, 4}},
      {"2.0 beta", true, {2, 0, 0, 0}},
      {"10", true, {10, 0, 0, 0}},
      {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {"65535.0", true, {65535, 0, 0, 0}},
      {"65536", false, {}},
      {"v1.0", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    uint16_t parts[4];
    EXPECT_EQ(ParseDottedVersion(c.text, parts), c.ok) << c.text;
    if (c.ok) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(parts[i], c.parts[i]) << c.text << " part " << i;
    }
  }
  // The split is at the first '=', so the value may itself hold '='. The key must be non-empty and
  // free of spaces, and a field without '=' is refused.
  VersionField field;
  std::string error;
  EXPECT_TRUE(ParseVersionField("CompanyName=Ombrix = Co", field, error));
  EXPECT_EQ(field.Key, "CompanyName");
  EXPECT_EQ(field.Value, "Ombrix = Co");
  for (const char* bad : {"CompanyName", "=x", "Company Name=x"}) {
    EXPECT_FALSE(ParseVersionField(bad, field, error)) << bad;
  }
}

// A block of the version resource: its frame and where its children start.
struct Block {
  // These are the three 16-bit words that open every block of the version resource, plus the
  // offset where the block starts.
  size_t start, length, valueLength, type;
  std::u16string key;
  size_t value;  // offset of the value
};

// The key is a zero-terminated UTF-16 string after the 6-byte header. The value starts at the next
// 4-byte boundary after the terminator. For the root, 6 + 15 × 2 + 2 = 38 rounds up to 40.
Block ReadBlock(const std::vector<uint8_t>& b, size_t at) {
  Block block{at, LoadLe16(b, at), LoadLe16(b, at + 2), LoadLe16(b, at + 4), {}, 0};
  size_t p = at + 6;
  while (LoadLe16(b, p) != 0) {
    block.key += char16_t(LoadLe16(b, p));
    p += 2;
  }
  block.value = AlignUp(p + 2, 4);
  return block;
}

// CompanyName is given twice. Only the later value survives, and it sits at the later field's
// place, after FileDescription.
TEST(VersionResource, LaidOutAsTheSystemReadsIt) {
  const std::vector<uint8_t> v = BuildVersionResource({{"CompanyName", "Ombrix"},
                                                       {"FileVersion", "1.2.3.4"},
                                                       {"FileDescription", "Grüße"},
                                                       {"CompanyName", "Ombrix Ltd"}},
                                                      0x0409);
  const Block root = ReadBlock(v, 0);
  EXPECT_EQ(root.length, v.size());
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  // The fixed part of the root's value is 52 bytes long and starts with the 0xFEEF04BD signature.
  EXPECT_EQ(root.valueLength, 52u);
  EXPECT_EQ(root.type, 0u);
  EXPECT_EQ(root.value, 40u);
  EXPECT_EQ(LoadLe32(v, root.value), 0xFEEF04BDu);
  // Each pair of version parts shares a 32-bit word with the high part first, so 1.2 gives
  // 0x00010002. No ProductVersion field was given, so the product version repeats the file
  // version.
  EXPECT_EQ(LoadLe32(v, root.value + 8), 0x00010002u);   // file version 1.2
  EXPECT_EQ(LoadLe32(v, root.value + 12), 0x00030004u);  // .3.4
  EXPECT_EQ(LoadLe32(v, root.value + 16), 0x00010002u);  // product version: the same
  EXPECT_EQ(LoadLe32(v, root.value + 20), 0x00030004u);

  // StringFileInfo follows the fixed value directly: 40 + 52 = 92 is already 4-aligned.
  const Block strings = ReadBlock(v, root.value + 52);
  EXPECT_EQ(strings.key, u"StringFileInfo");
  const Block table = ReadBlock(v, strings.value);
  // The table key is the language (0409) followed by code page 04B0 (1200, UTF-16), in hex.
  EXPECT_EQ(table.key, u"040904B0");
  std::vector<std::pair<std::u16string, std::u16string>> found;
  // String blocks have type 1, and their value length counts UTF-16 units including the
  // terminator. Each block ends exactly where its value ends, and the next one starts at the
  // following 4-byte boundary.
  for (size_t at = table.value; at < table.start + table.length;) {
    const Block s = ReadBlock(v, at);
    EXPECT_EQ(s.type, 1u);
    std::u16string value;
    for (size_t i = 0; i + 1 < s.valueLength; ++i) value += char16_t(LoadLe16(v, s.value + 2 * i));
    EXPECT_EQ(LoadLe16(v, s.value + 2 * (s.valueLength - 1)), 0u);
    EXPECT_EQ(s.start + s.length, s.value + 2 * s.valueLength);
    found.emplace_back(s.key, value);
    at = AlignUp(at + s.length, 4);
  }
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"FileVersion", u"1.2.3.4"},
      {u"FileDescription", u"Grüße"},
      {u"CompanyName", u"Ombrix Ltd"}};
  // "Grüße" comes back as UTF-16, so the UTF-8 input is converted rather than copied byte by byte.
  EXPECT_EQ(found, expected);

  const Block var = ReadBlock(v, AlignUp(strings.start + strings.length, 4));
  EXPECT_EQ(var.key, u"VarFileInfo");
  const Block translation = ReadBlock(v, var.value);
  EXPECT_EQ(translation.key, u"Translation");
  EXPECT_EQ(translation.valueLength, 4u);
  // The Translation word holds the language in its low half and the code page in its high half,
  // the same pair as the table key. Nothing follows it.
  EXPECT_EQ(LoadLe32(v, translation.value), 0x04B00409u);
  EXPECT_EQ(translation.value + 4, v.size());
}

// Control 105 measures 61 × 186 dialog units. These convert to 92 × 302 pixels, the largest logo
// that ApplyBranding accepts. A missing id, a template cut to 70 bytes, or a 2-byte buffer all
// return false.
TEST(DialogTemplate, FindsTheControlAndItsPixels) {
  const std::vector<uint8_t> dialog = DialogTemplate({{101, 196, 24}, {105, 61, 186}, {1, 60, 14}});
  DialogControl control;
  ASSERT_TRUE(FindDialogControl(dialog, 105, control));
  EXPECT_EQ(control.X, 6);
  EXPECT_EQ(control.Width, 61);
  EXPECT_EQ(control.Height, 186);
  EXPECT_EQ(DialogUnitsToPixelsX(61), 92);
  EXPECT_EQ(DialogUnitsToPixelsY(186), 302);
  EXPECT_FALSE(FindDialogControl(dialog, 7, control));
  std::vector<uint8_t> cut(dialog.begin(), dialog.begin() + 70);
  EXPECT_FALSE(FindDialogControl(cut, 105, control));
  EXPECT_FALSE(FindDialogControl(std::vector<uint8_t>{1, 0}, 105, control));
}

// A module with icon group 100 (icons 1 and 2), group 200 (icons 2 and 3),
// bitmap 101 and the start dialog.
std::vector<uint8_t> SampleModule() {
  // Only the number of images matters when building the groups, so the image bytes are simple
  // filler.
  std::vector<IconImage> two(2), oneMore(2);
  for (IconImage& i : two) i.Data = Filled(10, 1);
  for (IconImage& i : oneMore) i.Data = Filled(10, 1);
  Resource dialog = MakeResource(5, 0, 0x409, DialogTemplate({{105, 61, 186}}));
  dialog.Name.Named = true;
  dialog.Name.Text = u"STARTDLG";
  // Icon 2 is shared by group 100 (type 14) and group 200. So replacing group 100 may only reuse
  // icon 1 and must keep icons 2 and 3.
  return MakeImage(
      false, {{".text", Filled(100, 1)}, {".rsrc", {}, 0, 2}, {".reloc", Filled(8, 2), 0, 5}},
      {MakeResource(3, 1, 0x409, Filled(10, 1)), MakeResource(3, 2, 0x409, Filled(10, 2)),
       MakeResource(3, 3, 0x409, Filled(10, 3)),
       MakeResource(14, 100, 0x409, BuildIconGroup(two, {1, 2})),
       MakeResource(14, 200, 0x409, BuildIconGroup(oneMore, {2, 3})),
       MakeResource(2, 101, 0x409, Filled(50, 4)), dialog});
}

// Returns the first resource with this numeric type and name, or null.
const Resource* Find(const std::vector<Resource>& resources, uint16_t type, uint16_t name) {
  for (const Resource& r : resources) {
    if (r.Type.Is(type) && r.Name.Is(name)) return &r;
  }
  return nullptr;
}

TEST(ModuleBranding, ReplacesIconGroupBitmapAndVersion) {
  std::vector<uint8_t> module = SampleModule();
  ModuleBranding branding;
  branding.HasIcon = true;
  branding.Icon = IconFile({IconDib(16, 5), IconDib(32, 6), IconPng(48, 48)});
  branding.HasLogo = true;
  branding.Logo = BitmapFile(92, 302);
  branding.Version = {{"ProductName", "Notes"}, {"ProductVersion", "2.5"}};
  BrandingError error;
  ASSERT_TRUE(ApplyBranding(module, branding, error)) << error.Text;

  std::vector<Resource> resources;
  ASSERT_TRUE(ReadResources(module, resources, error.Text)) << error.Text;
  // Icon 1 belonged to the old group alone; 2 and 3 stay for group 200; the
  // new images take the free numbers 1, 4 and 5.
  std::vector<uint16_t> ids;
  // The new group lists three images: 1, freed by the old group, then 4 and 5, the first numbers
  // no icon uses.
  ASSERT_NE(Find(resources, 14, 100), nullptr);
  ASSERT_TRUE(ReadIconGroupIds(Find(resources, 14, 100)->Data, ids));
  EXPECT_EQ(ids, (std::vector<uint16_t>{1, 4, 5}));
  EXPECT_EQ(Find(resources, 3, 1)->Data, IconDib(16, 5));
  EXPECT_EQ(Find(resources, 3, 2)->Data, Filled(10, 2));
  EXPECT_EQ(Find(resources, 3, 5)->Data, IconPng(48, 48));
  ASSERT_NE(Find(resources, 14, 200), nullptr);

  // The module stores the bitmap in its parsed resource form, not as the file's bytes.
  BitmapResource logo;
  ASSERT_TRUE(ParseBitmapFile(branding.Logo, logo, error.Text));
  EXPECT_EQ(Find(resources, 2, 101)->Data, logo.Data);
  // The version resource is added as type 16, name 1, with language 0x409 like the module's other
  // resources.
  const Resource* version = Find(resources, 16, 1);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->Language, 0x409);
  EXPECT_EQ(version->Data, BuildVersionResource(branding.Version, 0x409));
}

// Every bad input is refused before anything is written. The error names which input failed, and
// the module bytes must come back unchanged.
TEST(ModuleBranding, ABadInputLeavesTheModuleAlone) {
  const std::vector<uint8_t> original = SampleModule();
  const struct {
    const char* what;
    std::vector<uint8_t> icon;
    std::vector<uint8_t> logo;
    BrandingInput input;
    const char* expected;
  } cases[] = {
      {"logo too wide", {}, BitmapFile(93, 10), BrandingInput::Logo, "93 x 10 pixels do not fit"},
      {"logo too tall", {}, BitmapFile(10, 303), BrandingInput::Logo, "92 x 302"},
      {"not a logo", {}, std::vector<uint8_t>{'B', 'M'}, BrandingInput::Logo, "not a bitmap"},
      {"not an icon", std::vector<uint8_t>{0, 0, 2, 0}, {}, BrandingInput::Icon, "not an icon"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> module = original;
    ModuleBranding branding;
    branding.HasIcon = !c.icon.empty();
    branding.Icon = c.icon;
    branding.HasLogo = !c.logo.empty();
    branding.Logo = c.logo;
    branding.Version = {{"FileVersion", "1.0"}};
    BrandingError error;
    EXPECT_FALSE(ApplyBranding(module, branding, error)) << c.what;
    EXPECT_EQ(error.Input, c.input) << c.what;
    EXPECT_NE(error.Text.find(c.expected), std::string::npos) << c.what << ": " << error.Text;
    EXPECT_EQ(module, original) << c.what;
  }
  // 4000 bytes of filler are not a module, so the failure is charged to the module, not to an
  // input.
  std::vector<uint8_t> notAModule = Filled(4000, 1);
  ModuleBranding branding;
  branding.Version = {{"FileVersion", "1.0"}};
  BrandingError error;
  EXPECT_FALSE(ApplyBranding(notAModule, branding, error));
  EXPECT_EQ(error.Input, BrandingInput::Module);
}

}  // namespace

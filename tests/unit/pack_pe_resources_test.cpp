// The PE resource reader and writer: resources read back as written, the
// section resized in place (moving the relocations) or appended, the headers
// and checksum kept right, damaged and signed images refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "pack/pe_image.hpp"
#include "pack/resource_table.hpp"
#include "tests/unit/pack_branding_samples.hpp"

using namespace branding_samples;

namespace {

// Six resources that cover numeric IDs, a named entry, a named type and two entries that differ
// only in their third argument. The two named ones get their text after MakeResource, so a reader
// has to keep strings and numbers apart at both directory levels.
std::vector<Resource> SomeResources() {
  Resource named = MakeResource(5, 0, 0x409, Filled(70, 9));
  named.Name.Named = true;
  named.Name.Text = u"STARTDLG";
  Resource typeNamed = MakeResource(0, 7, 0x407, Filled(3, 1));
  typeNamed.Type.Named = true;
  typeNamed.Type.Text = u"CUSTOM";
  return {MakeResource(3, 1, 0x409, Filled(40, 1)),
          MakeResource(14, 100, 0x409, Filled(20, 2)),
          MakeResource(2, 101, 0x409, Filled(33, 3)),
          MakeResource(2, 101, 0x407, Filled(5, 4)),
          named,
          typeNamed};
}

// Same resources regardless of order.
void ExpectSame(std::vector<Resource> a, std::vector<Resource> b) {
  // Orders by the same three keys that the comparison below checks, so sorting both lists makes
  // the result independent of the order in which the reader walks the directory.
  auto less = [](const Resource& x, const Resource& y) {
    if (!(x.Type == y.Type)) return x.Type < y.Type;
    if (!(x.Name == y.Name)) return x.Name < y.Name;
    return x.Language < y.Language;
  };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  // The size is checked with ASSERT so that the loop below never indexes past the shorter list.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(a[i].Type == b[i].Type) << i;
    EXPECT_TRUE(a[i].Name == b[i].Name) << i;
    EXPECT_EQ(a[i].Language, b[i].Language) << i;
    EXPECT_EQ(a[i].Data, b[i].Data) << i;
  }
}

// Parses the image and returns the raw bytes of the first section with that name. If no section
// has that name, it returns an empty vector.
std::vector<uint8_t> SectionBytes(const std::vector<uint8_t>& image, const std::string& name) {
  PeImage pe;
  std::string error;
  EXPECT_TRUE(pe.Parse(image, error)) << error;
  for (const PeSection& s : pe.Sections()) {
    if (s.Name == name)
      return std::vector<uint8_t>(image.begin() + s.RawOffset,
                                  image.begin() + s.RawOffset + s.RawSize);
  }
  return {};
}

// The bool goes to MakeImage as its first argument. The suite runs it with false and true, named
// Pe32AndPe64 below.
class PeResources : public ::testing::TestWithParam<bool> {};

TEST_P(PeResources, ReadBackWhatWasBuilt) {
  std::vector<uint8_t> image =
      MakeImage(GetParam(), {{".text", Filled(300, 5)}, {".rsrc", {}, 0, 2}}, SomeResources());
  std::vector<Resource> read;
  std::string error;
  ASSERT_TRUE(ReadResources(image, read, error)) << error;
  ExpectSame(read, SomeResources());
}

// The writer places an empty resource that comes last at the very end of the
// section, where no byte of it lies; it reads back all the same.
TEST_P(PeResources, EmptyResourceAtTheSectionEndReadsBack) {
  std::vector<Resource> resources = SomeResources();
  // An empty resource added last, so the writer places it at the section end.
  resources.push_back(MakeResource(24, 1, 0x409, {}));
  std::vector<uint8_t> image =
      MakeImage(GetParam(), {{".text", Filled(300, 5)}, {".rsrc", {}, 0, 2}}, resources);
  std::vector<Resource> read;
  std::string error;
  ASSERT_TRUE(ReadResources(image, read, error)) << error;
  ExpectSame(read, resources);
}

TEST_P(PeResources, GrowsInPlaceAndMovesTheRelocations) {
  // A recognizable 0x30-byte pattern, so the relocations can be found again byte for byte after
  // they move.
  const std::vector<uint8_t> relocations = Filled(0x30, 77);
  std::vector<uint8_t> image = MakeImage(GetParam(),
                                         {{".text", Filled(300, 5)},
                                          {".bss", {}, 0x800},
                                          {".rsrc", {}, 0, 2},
                                          {".reloc", relocations, 0, 5}},
                                         SomeResources());
  std::vector<Resource> bigger = SomeResources();
  bigger.push_back(MakeResource(2, 300, 0x409, Filled(0x2345, 8)));  // crosses a page
  std::string error;
  // The rewrite works on a copy, so .text can be compared against the untouched original.
  std::vector<uint8_t> rewritten = image;
  ASSERT_TRUE(ReplaceResources(rewritten, bigger, error)) << error;

  std::vector<Resource> read;
  ASSERT_TRUE(ReadResources(rewritten, read, error)) << error;
  ExpectSame(read, bigger);
  PeImage pe;
  ASSERT_TRUE(pe.Parse(rewritten, error));
  // Still four sections: the resources grew in place instead of being appended.
  ASSERT_EQ(pe.Sections().size(), 4u);
  EXPECT_EQ(SectionBytes(rewritten, ".text"), SectionBytes(image, ".text"));
  const PeSection& rsrc = pe.Sections()[2];
  const PeSection& reloc = pe.Sections()[3];
  // The resource directory has to describe the resized section. The relocations follow it at the
  // next section-aligned address, and their raw data follows right after the resource raw data.
  EXPECT_EQ(pe.DirectoryAddress(rewritten, kPeDirResources), rsrc.VirtualAddress);
  EXPECT_EQ(pe.DirectorySize(rewritten, kPeDirResources), rsrc.VirtualSize);
  EXPECT_EQ(reloc.VirtualAddress, AlignUp(rsrc.VirtualAddress + rsrc.VirtualSize, kSectionAlign));
  EXPECT_EQ(pe.DirectoryAddress(rewritten, kPeDirRelocations), reloc.VirtualAddress);
  EXPECT_EQ(reloc.RawOffset, rsrc.RawOffset + rsrc.RawSize);
  std::vector<uint8_t> movedRelocations(rewritten.begin() + reloc.RawOffset,
                                        rewritten.begin() + reloc.RawOffset + relocations.size());
  EXPECT_EQ(movedRelocations, relocations);
  // SizeOfImage has to cover the moved last section, rounded up to the section alignment.
  EXPECT_EQ(LoadLe32(rewritten, pe.SizeOfImageOffset()),
            AlignUp(reloc.VirtualAddress + reloc.VirtualSize, kSectionAlign));
  // PeChecksum leaves out the field at the given offset, so the stored value can be compared with
  // a fresh sum over the rewritten file.
  EXPECT_EQ(LoadLe32(rewritten, pe.ChecksumOffset()), PeChecksum(rewritten, pe.ChecksumOffset()));
  // The file ends where the relocation raw data ends, so nothing stale is left behind.
  EXPECT_EQ(rewritten.size(), reloc.RawOffset + reloc.RawSize);
}

TEST_P(PeResources, AppendsASectionWhenOthersFollowTheResources) {
  // .data after .rsrc may be addressed by code: it must not move.
  std::vector<uint8_t> image = MakeImage(
      GetParam(), {{".text", Filled(300, 5)}, {".rsrc", {}, 0, 2}, {".data", Filled(64, 6)}},
      SomeResources());
  std::vector<Resource> changed = SomeResources();
  // 5000 bytes in place of 40, more than the old section held. Because .data follows, the new
  // .rsrc goes after it as a fourth section.
  changed[0].Data = Filled(5000, 3);
  std::string error;
  std::vector<uint8_t> rewritten = image;
  ASSERT_TRUE(ReplaceResources(rewritten, changed, error)) << error;
  std::vector<Resource> read;
  ASSERT_TRUE(ReadResources(rewritten, read, error)) << error;
  ExpectSame(read, changed);
  PeImage pe;
  ASSERT_TRUE(pe.Parse(rewritten, error));
  ASSERT_EQ(pe.Sections().size(), 4u);
  EXPECT_EQ(pe.Sections()[3].Name, ".rsrc");
  EXPECT_EQ(pe.DirectoryAddress(rewritten, kPeDirResources), pe.Sections()[3].VirtualAddress);
  EXPECT_EQ(SectionBytes(rewritten, ".data"), SectionBytes(image, ".data"));
  // The .data section keeps its virtual address, since moving it would break code that addresses
  // it.
  EXPECT_EQ(pe.Sections()[2].VirtualAddress, 0x3000u);
  EXPECT_EQ(LoadLe32(rewritten, pe.ChecksumOffset()), PeChecksum(rewritten, pe.ChecksumOffset()));
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe64, PeResources, ::testing::Values(false, true));

// Signing is faked by pointing the security directory at the file's end with a size of 8. The good
// image stays unsigned.
TEST(PeResources, RefusesSignedAndDamagedImages) {
  std::vector<uint8_t> good = MakeImage(false, {{".rsrc", {}, 0, 2}}, SomeResources());
  std::string error;
  std::vector<uint8_t> signedImage = good;
  PeImage pe;
  ASSERT_TRUE(pe.Parse(good, error));
  StoreLe32(signedImage, pe.DirectoryOffset(kPeDirSecurity), uint32_t(good.size()));
  StoreLe32(signedImage, pe.DirectoryOffset(kPeDirSecurity) + 4, 8);
  EXPECT_TRUE(PeIsSigned(pe, signedImage));
  EXPECT_FALSE(PeIsSigned(pe, good));
  EXPECT_FALSE(ReplaceResources(signedImage, SomeResources(), error));
  EXPECT_NE(error.find("signed"), std::string::npos) << error;

  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    const char* expected;
  };
  // The offsets come from the good image, and each bad copy keeps the same layout, so each case
  // changes exactly one field.
  const size_t sectionTable = pe.SectionTableOffset();
  // 0x300 in the file alignment field is 768 = 512 + 256, which is not a power of two. Offset 16
  // in a section header is its raw data size, and 0x100000 there runs past the file's end.
  const Case cases[] = {
      {"no MZ", 0, 0x5A4E, "no MZ"},
      {"no PE", 0x80, 0x4551, "no PE header"},
      {"bad magic", pe.OptionalHeaderOffset(), 0x107, "unknown PE optional header"},
      {"file alignment", pe.OptionalHeaderOffset() + 36, 0x300, "powers of two"},
      {"section beyond the file", sectionTable + 16, 0x100000, "beyond the end"},
      {"resource directory outside", pe.DirectoryOffset(kPeDirResources), 0x9000, "outside"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // Offset 0 is the only 16-bit field in these cases; all the others are 32-bit.
    if (c.offset == 0) {
      StoreLe16(bad, 0, c.value);
    } else {
      StoreLe32(bad, c.offset, c.value);
    }
    std::vector<Resource> read;
    EXPECT_FALSE(ReadResources(bad, read, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

// A last section whose size takes it past 4 GiB of addresses: a new section
// behind it would wrap around to an address inside it.
TEST(PeResources, RefusesSectionsPastTheAddressSpace) {
  std::vector<uint8_t> image = MakeImage(false, {{".rsrc", {}, 0, 2}}, SomeResources());
  PeImage pe;
  std::string error;
  ASSERT_TRUE(pe.Parse(image, error));
  const PeSection& last = pe.Sections().back();
  // Offset 8 in a section header is its virtual size. VirtualAddress + (0xFFFFFFFF −
  // VirtualAddress + 0x100) = 0x1000000FF, which is past 32 bits.
  StoreLe32(image, last.HeaderOffset + 8, 0xFFFFFFFFu - last.VirtualAddress + 0x100);
  const std::vector<uint8_t> before = image;
  EXPECT_FALSE(ReplaceResources(image, SomeResources(), error));
  EXPECT_NE(error.find("past 4 GiB"), std::string::npos) << error;
  // A refused rewrite leaves the image byte for byte as it was.
  EXPECT_EQ(image, before);
}

TEST(PeResources, DamagedDirectoriesAreRefused) {
  std::vector<uint8_t> image = MakeImage(true, {{".rsrc", {}, 0, 2}}, SomeResources());
  PeImage pe;
  std::string error;
  ASSERT_TRUE(pe.Parse(image, error));
  // The image's only section is .rsrc, so its raw start is the root resource directory.
  const size_t root = pe.Sections()[0].RawOffset;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // In the standard layout, root+14 is the 16-bit ID-entry count: 0xFFFF entries of 8 bytes each
  // overrun the section. Root+16 is the first entry's name and root+20 its offset. A set high bit
  // marks a name string or a subdirectory, and here that target lies outside the section. A clear
  // high bit at the type level makes the entry a leaf.
  const Case cases[] = {
      {"entry count beyond the section", root + 14, 0xFFFF},
      {"subdirectory outside", root + 16 + 4, 0x8000F000},
      {"leaf on the type level", root + 16 + 4, 0x00000010},
      {"name string outside", root + 16, 0x8000FFF0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = image;
    // Only the entry count is a 16-bit field.
    if (c.offset == root + 14) {
      StoreLe16(bad, c.offset, c.value);
    } else {
      StoreLe32(bad, c.offset, c.value);
    }
    std::vector<Resource> read;
    EXPECT_FALSE(ReadResources(bad, read, error)) << c.what;
  }
}

TEST(PeChecksum, AddsWordsWithCarryAndTheLength) {
  // 0xFFFF + 0x0002 folds to 0x0002; the checksum field (bytes 4..7) counts as
  // zero; an odd last byte is a word of its own.
  const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0x02, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x05};
  // 0xFFFF + 0x0002 = 0x10001 folds to 0x0002. Adding 0x0005 for the odd byte and the length 9
  // gives 16.
  EXPECT_EQ(PeChecksum(bytes, 4), 0x0002u + 0x0005u + 9u);
}

TEST(PeChecksum, MatchesTheLinkerOnTheBuiltModules) {
  int checked = 0;
  for (const char* preset : {"win32", "win64"}) {
    // Uses the Windows builds of the module when they exist; otherwise the test skips.
    const std::string path = std::string(ZOF_SOURCE_DIR) + "/build/" + preset + "/zofsfx.exe";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) continue;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(file);
    PeImage pe;
    std::string error;
    ASSERT_TRUE(pe.Parse(bytes, error)) << path << ": " << error;
    // The checksum stored by the linker has to equal the one computed here.
    EXPECT_EQ(LoadLe32(bytes, pe.ChecksumOffset()), PeChecksum(bytes, pe.ChecksumOffset())) << path;
    // Reading and rewriting the module's own resources keeps them.
    std::vector<Resource> resources, again;
    ASSERT_TRUE(ReadResources(bytes, resources, error)) << error;
    // Rewrites the resources in place in `bytes` and then reads them back from the rewritten
    // image.
    ASSERT_TRUE(ReplaceResources(bytes, resources, error)) << error;
    ASSERT_TRUE(ReadResources(bytes, again, error)) << error;
    ExpectSame(again, resources);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no Windows build of the module";
}

}  // namespace

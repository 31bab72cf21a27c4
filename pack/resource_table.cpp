// Resource directory reading and writing. The directory is a tree of three
// levels (type, name, language) whose leaves are data entries; offsets inside
// it are relative to its start, the data entries hold image addresses.
#include "pack/resource_table.hpp"

#include <algorithm>
#include <map>

#include "pack/pe_image.hpp"

namespace {

// One high bit marks both a named key, where the low bits are a string offset, and a target that
// is a subdirectory rather than a data entry.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
// A table may be referenced from many entries, so this count of entries read across the whole tree
// bounds the work.
constexpr size_t kMaxResourceEntries = 65536;
constexpr uint32_t kResourceSectionFlags = 0x40000040u;  // initialised data, readable
// Section addresses are 32-bit: no section may reach past them.
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

struct DirectoryReader {
  const std::vector<uint8_t>& bytes;
  const PeImage& image;
  size_t base;  // file offset of the root directory
  size_t end;   // end of the raw data of its section
  std::string& error;
  size_t visited = 0;
  uint64_t copied = 0;  // data bytes taken so far: at most the file's size

  bool Damaged(const char* what) {
    error = std::string("the resource directory is damaged (") + what + ")";
    return false;
  }

  // Without the high bit, the field is a number that must fit 16 bits. With it, the low bits
  // locate a 16-bit length followed by that many UTF-16 units, relative to base; field 0x80000040
  // reads the string at base + 0x40.
  bool ReadKey(uint32_t field, ResourceKey& key) {
    if ((field & kSubdirectoryBit) == 0) {
      if (field > 0xFFFF) return Damaged("resource number");
      key = ResourceKey::Number(static_cast<uint16_t>(field));
      return true;
    }
    const uint64_t at = base + (field & ~kSubdirectoryBit);
    if (!Fits(end, at, 2)) return Damaged("name outside");
    const uint32_t length = LoadLe16(bytes, at);
    // The length is widened before doubling, so a length of 0xFFFF cannot overflow the bounds
    // check.
    if (!Fits(end, at + 2, uint64_t{length} * 2)) return Damaged("name outside");
    key.Named = true;
    key.Text.clear();
    for (uint32_t i = 0; i < length; ++i)
      key.Text += static_cast<char16_t>(LoadLe16(bytes, at + 2 + i * 2));
    return true;
  }

  // Reads the directory at offset (relative to base) on level (0 type, 1
  // name, 2 language) into the resources.
  bool Read(uint32_t offset, int level, Resource& path, std::vector<Resource>& out) {
    const uint64_t at = base + offset;
    if (!Fits(end, at, 16)) return Damaged("table outside");
    // The named and numbered counts at header bytes 12 and 14 add up to the number of 8-byte
    // entries that follow the 16-byte header; 2 + 3 gives 40 bytes checked from at + 16.
    const uint32_t count = uint32_t{LoadLe16(bytes, at + 12)} + LoadLe16(bytes, at + 14);
    if (!Fits(end, at + 16, uint64_t{count} * 8)) return Damaged("entries outside");
    for (uint32_t i = 0; i < count; ++i) {
      if (++visited > kMaxResourceEntries) return Damaged("too many entries");
      const size_t entry = at + 16 + i * 8;
      const uint32_t nameField = LoadLe32(bytes, entry);
      const uint32_t target = LoadLe32(bytes, entry + 4);
      const bool subdirectory = (target & kSubdirectoryBit) != 0;
      // Levels 0 and 1 must point to tables and level 2 to data entries, which also limits
      // recursion to three levels.
      if (subdirectory != (level < 2)) return Damaged("not three levels");
      // path is shared: each level overwrites its own field before descending, so every pushed
      // copy carries the keys of its branch. CodePage and Data are overwritten for each leaf.
      if (level == 0 && !ReadKey(nameField, path.Type)) return false;
      if (level == 1 && !ReadKey(nameField, path.Name)) return false;
      if (level == 2) {
        if (nameField > 0xFFFF) return Damaged("language");
        path.Language = static_cast<uint16_t>(nameField);
      }
      if (subdirectory) {
        if (!Read(target & ~kSubdirectoryBit, level + 1, path, out)) return false;
        continue;
      }
      // A data entry holds the datum's address, size and code page at offsets 0, 4 and 8.
      const uint64_t dataEntry = base + target;
      if (!Fits(end, dataEntry, 16)) return Damaged("data entry outside");
      const uint32_t rva = LoadLe32(bytes, dataEntry);
      const uint32_t size = LoadLe32(bytes, dataEntry + 4);
      size_t dataOffset = 0;
      // An empty datum reads nothing, so it may lie anywhere: the writer puts
      // one that comes last at the end of its section, past the section's bytes.
      if (size != 0 && !image.RvaToOffset(rva, size, &dataOffset)) {
        return Damaged("data outside the file");
      }
      copied += size;
      // Data taken from all entries may add up to at most the file's size; this caps the memory
      // copied when entries point at the same bytes.
      if (copied > bytes.size()) return Damaged("data used more than once");
      path.CodePage = LoadLe32(bytes, dataEntry + 8);
      // For an empty datum, dataOffset stays 0 and the copied range is empty.
      path.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(dataOffset + size));
      out.push_back(path);
    }
    return true;
  }
};

void PutKeyField(std::vector<uint8_t>& out, size_t at, const ResourceKey& key,
                 uint32_t stringOffset) {
  // A named key stores its string offset with the high bit set; a numbered key stores its Id.
  StoreLe32(out, at, key.Named ? (stringOffset | kSubdirectoryBit) : key.Id);
}

void PutDirectoryHeader(std::vector<uint8_t>& out, size_t at, uint32_t named, uint32_t numbered) {
  // The counts sit at bytes 12 and 14 of the 16-byte header; the other header fields stay zero
  // from the zero-filled buffer.
  StoreLe16(out, at + 12, named);
  StoreLe16(out, at + 14, numbered);
}

}  // namespace

bool ReadResources(const std::vector<uint8_t>& bytes, std::vector<Resource>& resources,
                   std::string& error) {
  resources.clear();
  PeImage image;
  if (!image.Parse(bytes, error)) return false;
  const uint32_t rva = image.DirectoryAddress(bytes, kPeDirResources);
  // No resource directory is not an error: the result is an empty list.
  if (rva == 0) return true;
  size_t base = 0;
  // Requiring the root header to lie in one section's raw data also means SectionOf finds that
  // section below.
  if (!image.RvaToOffset(rva, 16, &base)) {
    error = "the resource directory lies outside the file";
    return false;
  }
  const PeSection& section = image.Sections()[static_cast<size_t>(image.SectionOf(rva))];
  // Every offset the reader follows is bounded by the raw end of the section that holds the root.
  DirectoryReader reader{bytes, image, base, size_t{section.RawOffset} + section.RawSize, error};
  Resource path;
  return reader.Read(0, 0, path, resources);
}

std::vector<uint8_t> BuildResourceSection(std::vector<Resource> resources, uint32_t sectionRva) {
  // Sorting a copy groups equal types and names next to each other. Being stable, it keeps
  // duplicates in input order, so the later one in the input replaces the earlier.
  std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    if (!(a.Type == b.Type)) return a.Type < b.Type;
    if (!(a.Name == b.Name)) return a.Name < b.Name;
    return a.Language < b.Language;
  });
  // The tree: types, the names of each type, the languages of each name.
  struct NameNode {
    ResourceKey Key;
    std::vector<size_t> Leaves;  // indexes into resources
  };
  struct TypeNode {
    ResourceKey Key;
    std::vector<NameNode> Names;
  };
  std::vector<TypeNode> types;
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    // After sorting, a new node starts only where the key differs from the previous one.
    if (types.empty() || !(types.back().Key == r.Type)) types.push_back({r.Type, {}});
    std::vector<NameNode>& names = types.back().Names;
    if (names.empty() || !(names.back().Key == r.Name)) names.push_back({r.Name, {}});
    if (!names.back().Leaves.empty() &&
        resources[names.back().Leaves.back()].Language == r.Language) {
      names.back().Leaves.back() = i;  // a later duplicate wins
    } else {
      names.back().Leaves.push_back(i);
    }
  }
  auto named = [](const auto& nodes) {
    return static_cast<uint32_t>(
        std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.Key.Named; }));
  };

  // Sizes of the four areas: tables, data entries, strings, data.
  size_t tables = 16 + 8 * types.size();
  // One type, one name and two languages give tables = 24 + 24 + 32 = 80 bytes, and then 2 * 16
  // bytes of data entries.
  size_t leaves = 0;
  for (const TypeNode& t : types) {
    tables += 16 + 8 * t.Names.size();
    for (const NameNode& n : t.Names) {
      tables += 16 + 8 * n.Leaves.size();
      leaves += n.Leaves.size();
    }
  }
  // Zero-filled, so every field this code does not set stays zero.
  std::vector<uint8_t> out(tables + 16 * leaves, 0);
  // Strings go after the data entries, each once.
  std::map<std::u16string, uint32_t> strings;
  // Offsets are relative to the section start. Identical names under different types share one
  // copy. Numbered keys return 0, which PutKeyField ignores.
  auto stringOffset = [&](const ResourceKey& key) -> uint32_t {
    if (!key.Named) return 0;
    auto found = strings.find(key.Text);
    if (found != strings.end()) return found->second;
    const uint32_t at = static_cast<uint32_t>(out.size());
    AppendLe16(out, static_cast<uint32_t>(key.Text.size()));
    AppendUtf16(out, key.Text);
    strings.emplace(key.Text, at);
    return at;
  };

  // Tables are laid out depth first: the root, then each type's table followed by the tables of
  // its names.
  size_t nextTable = 16 + 8 * types.size();
  size_t nextLeaf = tables;
  PutDirectoryHeader(out, 0, named(types), static_cast<uint32_t>(types.size()) - named(types));
  std::vector<std::pair<size_t, size_t>> dataFixups;  // (data entry offset, resource index)
  for (size_t ti = 0; ti < types.size(); ++ti) {
    const TypeNode& t = types[ti];
    const size_t typeTable = nextTable;
    nextTable += 16 + 8 * t.Names.size();
    PutKeyField(out, 16 + ti * 8, t.Key, stringOffset(t.Key));
    StoreLe32(out, 16 + ti * 8 + 4, static_cast<uint32_t>(typeTable) | kSubdirectoryBit);
    PutDirectoryHeader(out, typeTable, named(t.Names),
                       static_cast<uint32_t>(t.Names.size()) - named(t.Names));
    for (size_t ni = 0; ni < t.Names.size(); ++ni) {
      const NameNode& n = t.Names[ni];
      const size_t nameTable = nextTable;
      nextTable += 16 + 8 * n.Leaves.size();
      PutKeyField(out, typeTable + 16 + ni * 8, n.Key, stringOffset(n.Key));
      StoreLe32(out, typeTable + 16 + ni * 8 + 4,
                static_cast<uint32_t>(nameTable) | kSubdirectoryBit);
      PutDirectoryHeader(out, nameTable, 0, static_cast<uint32_t>(n.Leaves.size()));
      for (size_t li = 0; li < n.Leaves.size(); ++li) {
        const Resource& r = resources[n.Leaves[li]];
        StoreLe32(out, nameTable + 16 + li * 8, r.Language);
        StoreLe32(out, nameTable + 16 + li * 8 + 4, static_cast<uint32_t>(nextLeaf));
        // Data entries are filled in later, because the data goes after the strings, whose total
        // size is known only once every key has been visited.
        dataFixups.emplace_back(nextLeaf, n.Leaves[li]);
        nextLeaf += 16;
      }
    }
  }
  for (const auto& fixup : dataFixups) {
    const Resource& r = resources[fixup.second];
    // No padding follows the last datum, so an empty last datum points at the section's end, which
    // the reader accepts.
    PadTo(out, 8);
    // Data entries hold image addresses: sectionRva 0x5000 with a datum at section offset 0x70
    // gives 0x5070.
    StoreLe32(out, fixup.first, sectionRva + static_cast<uint32_t>(out.size()));
    StoreLe32(out, fixup.first + 4, static_cast<uint32_t>(r.Data.size()));
    StoreLe32(out, fixup.first + 8, r.CodePage);
    out.insert(out.end(), r.Data.begin(), r.Data.end());
  }
  return out;
}

namespace {

// Whether a section holds nothing but the data of directory index, which
// holds no addresses of its own and so may move.
bool HoldsOnly(const PeImage& image, const std::vector<uint8_t>& bytes, const PeSection& section,
               int index) {
  // The directory must begin exactly at the section start. Any other non-empty directory whose
  // start falls inside the section disqualifies it; the security entry is skipped because it holds
  // a file offset.
  if (image.DirectoryAddress(bytes, index) != section.VirtualAddress) return false;
  for (uint32_t d = 0; d < image.DirectoryCount(); ++d) {
    const uint32_t rva = image.DirectoryAddress(bytes, static_cast<int>(d));
    if (static_cast<int>(d) == index || d == kPeDirSecurity || rva == 0) continue;
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.VirtualSize) {
      return false;
    }
  }
  return true;
}

// Whether no two sections share file bytes or addresses: moving one then
// moves nothing else.
bool SectionsApart(const std::vector<PeSection>& sections, uint32_t sizeOfHeaders) {
  for (size_t i = 0; i < sections.size(); ++i) {
    const PeSection& a = sections[i];
    // Raw data that begins inside the headers would be touched by header edits.
    if (a.RawSize != 0 && a.RawOffset < sizeOfHeaders) return false;
    for (size_t j = i + 1; j < sections.size(); ++j) {
      const PeSection& b = sections[j];
      const bool rawOverlap = a.RawSize != 0 && b.RawSize != 0 &&
                              uint64_t{a.RawOffset} < uint64_t{b.RawOffset} + b.RawSize &&
                              uint64_t{b.RawOffset} < uint64_t{a.RawOffset} + a.RawSize;
      const uint64_t aEnd = uint64_t{a.VirtualAddress} + std::max(a.VirtualSize, a.RawSize);
      // Each later section must start at or above the earlier one's end. a at 0x1000 with
      // VirtualSize 0x200 and RawSize 0x400 ends at 0x1400, so b at 0x1200 fails.
      if (rawOverlap || aEnd > b.VirtualAddress) return false;  // b lies above a
    }
  }
  return true;
}

void SetSectionSizes(std::vector<uint8_t>& bytes, const PeSection& s, uint32_t virtualSize,
                     uint32_t rawSize) {
  // Offsets 8 and 16 of the 40-byte section entry hold the virtual size and the raw size.
  StoreLe32(bytes, s.HeaderOffset + 8, virtualSize);
  StoreLe32(bytes, s.HeaderOffset + 16, rawSize);
}

}  // namespace

bool ReplaceResources(std::vector<uint8_t>& bytes, const std::vector<Resource>& resources,
                      std::string& error) {
  PeImage image;
  if (!image.Parse(bytes, error)) return false;
  // An offset of 0 means the optional header has fewer directories than the resource index.
  if (image.DirectoryOffset(kPeDirResources) == 0) {
    error = "the image has no resource directory entry";
    return false;
  }
  if (PeIsSigned(image, bytes)) {
    error = "the image is signed; its resources cannot be changed";
    return false;
  }
  const uint32_t fileAlign = image.FileAlignment();
  const uint32_t sectionAlign = image.SectionAlignment();
  const uint32_t imageEnd = image.ImageFileEnd();
  const std::vector<PeSection>& sections = image.Sections();
  const uint32_t rva = image.DirectoryAddress(bytes, kPeDirResources);
  // A nonzero address outside every section also gives -1, which leads to the new-section path.
  const int index = rva == 0 ? -1 : image.SectionOf(rva);
  if (!SectionsApart(sections, image.SizeOfHeaders())) {
    error = "the image's sections overlap";
    return false;
  }
  for (const PeSection& s : sections) {
    // After this check, the 32-bit address arithmetic below cannot wrap past 4 GiB.
    if (uint64_t{s.VirtualAddress} + std::max(s.VirtualSize, s.RawSize) > kAddressSpace) {
      error = "a section of the image reaches past 4 GiB of addresses";
      return false;
    }
  }

  // In place: the section holds only the resources, and what follows it (in
  // address and in file order) is at most a relocation section.
  bool inPlace = index >= 0 && sections[static_cast<size_t>(index)].RawSize != 0 &&
                 HoldsOnly(image, bytes, sections[static_cast<size_t>(index)], kPeDirResources);
  // Every section after the resource section must hold only relocations and lie no earlier in the
  // file. With index -1 this loop never runs, because inPlace is already false.
  for (size_t i = static_cast<size_t>(index) + 1; inPlace && i < sections.size(); ++i) {
    inPlace = HoldsOnly(image, bytes, sections[i], kPeDirRelocations) &&
              sections[i].RawOffset >= sections[static_cast<size_t>(index)].RawOffset;
  }
  // File offsets that the headers keep elsewhere and that moving bytes would
  // break: the symbol table and debug data. Module builds have neither.
  const uint32_t symbols = LoadLe32(bytes, image.PointerToSymbolTableOffset());
  // A nonzero symbol table pointer or debug directory size refuses the image, since both hold file
  // offsets that shifting bytes would break.
  if (symbols != 0 || image.DirectorySize(bytes, kPeDirDebug) != 0) {
    error = "the image carries a symbol table or debug data; strip it first";
    return false;
  }

  if (inPlace) {
    const PeSection& old = sections[static_cast<size_t>(index)];
    std::vector<uint8_t> section = BuildResourceSection(resources, old.VirtualAddress);
    const uint32_t virtualSize = static_cast<uint32_t>(section.size());
    // rawDelta may be negative when the resources shrink.
    const uint32_t rawSize = static_cast<uint32_t>(AlignUp(section.size(), fileAlign));
    section.resize(rawSize, 0);
    const int64_t rawDelta = int64_t{rawSize} - old.RawSize;
    // The delta counts whole section alignments: at 0x1000, an old size of 0x1800 rounds to 0x2000
    // and a new 0x2100 to 0x3000, a delta of +0x1000.
    const int64_t virtualDelta = static_cast<int64_t>(AlignUp(virtualSize, sectionAlign)) -
                                 static_cast<int64_t>(AlignUp(old.VirtualSize, sectionAlign));
    std::vector<uint8_t> rebuilt(bytes.begin(), bytes.begin() + old.RawOffset);
    rebuilt.insert(rebuilt.end(), section.begin(), section.end());
    // The tail includes any overlay, which simply shifts with the rest.
    rebuilt.insert(rebuilt.end(), bytes.begin() + old.RawOffset + old.RawSize, bytes.end());
    // The section entry keeps its offset in rebuilt, because raw data never starts inside the
    // headers (SectionsApart).
    SetSectionSizes(rebuilt, old, virtualSize, rawSize);
    // Sections above move by whole pages, data behind it in the file by the
    // change of its raw size.
    for (size_t i = 0; i < sections.size(); ++i) {
      const PeSection& s = sections[i];
      // Later sections hold only relocation data, so besides their entries only the relocation
      // directory address needs moving.
      if (i > static_cast<size_t>(index)) {
        StoreLe32(rebuilt, s.HeaderOffset + 12,
                  static_cast<uint32_t>(s.VirtualAddress + virtualDelta));
      }
      if (s.RawSize != 0 && s.RawOffset > old.RawOffset) {
        StoreLe32(rebuilt, s.HeaderOffset + 20, static_cast<uint32_t>(s.RawOffset + rawDelta));
      }
    }
    const uint32_t relocations = image.DirectoryAddress(bytes, kPeDirRelocations);
    if (relocations > old.VirtualAddress) {
      StoreLe32(rebuilt, image.DirectoryOffset(kPeDirRelocations),
                static_cast<uint32_t>(relocations + virtualDelta));
    }
    // The resource directory keeps its address; only its size changes.
    StoreLe32(rebuilt, image.DirectoryOffset(kPeDirResources) + 4, virtualSize);
    StoreLe32(
        rebuilt, image.SizeOfInitializedDataOffset(),
        static_cast<uint32_t>(LoadLe32(bytes, image.SizeOfInitializedDataOffset()) + rawDelta));
    bytes.swap(rebuilt);
  } else {
    // A new section behind the last one; the old resources stay unused.
    const size_t entry = image.SectionTableOffset() + sections.size() * 40;
    uint32_t firstRaw = image.SizeOfHeaders();
    for (const PeSection& s : sections) {
      if (s.RawSize != 0 && s.RawOffset < firstRaw) firstRaw = s.RawOffset;
    }
    // An overlay (imageEnd before the end of the file) refuses the image: the new section would
    // otherwise be placed behind it.
    if (entry + 40 > firstRaw || imageEnd != bytes.size()) {
      error = "no room for a new resource section in the image";
      return false;
    }
    const PeSection& last = sections.back();
    // The last table entry is the highest section, since SectionsApart required ascending
    // addresses.
    const uint64_t newAddress = AlignUp(
        uint64_t{last.VirtualAddress} + std::max(last.VirtualSize, last.RawSize), sectionAlign);
    if (newAddress >= kAddressSpace) {
      error = "no room for a new resource section in the image";
      return false;
    }
    const uint32_t virtualAddress = static_cast<uint32_t>(newAddress);
    std::vector<uint8_t> section = BuildResourceSection(resources, virtualAddress);
    // Checked after building, because the section's size is known only then.
    if (virtualAddress + uint64_t{AlignUp(section.size(), sectionAlign)} > kAddressSpace) {
      error = "no room for a new resource section in the image";
      return false;
    }
    const uint32_t virtualSize = static_cast<uint32_t>(section.size());
    section.resize(AlignUp(section.size(), fileAlign), 0);
    // The section starts at the file end rounded up to the file alignment; the gap is zero-filled.
    const uint32_t rawOffset = static_cast<uint32_t>(AlignUp(bytes.size(), fileAlign));
    bytes.resize(rawOffset, 0);
    bytes.insert(bytes.end(), section.begin(), section.end());
    // Clearing the entry leaves the fields this code does not set at zero.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(entry),
              bytes.begin() + static_cast<std::ptrdiff_t>(entry + 40), 0);
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, bytes.begin() + static_cast<std::ptrdiff_t>(entry));
    StoreLe32(bytes, entry + 8, virtualSize);
    StoreLe32(bytes, entry + 12, virtualAddress);
    StoreLe32(bytes, entry + 16, static_cast<uint32_t>(section.size()));
    StoreLe32(bytes, entry + 20, rawOffset);
    StoreLe32(bytes, entry + 36, kResourceSectionFlags);
    StoreLe16(bytes, image.NumberOfSectionsOffset(), static_cast<uint32_t>(sections.size() + 1));
    StoreLe32(bytes, image.DirectoryOffset(kPeDirResources), virtualAddress);
    StoreLe32(bytes, image.DirectoryOffset(kPeDirResources) + 4, virtualSize);
    StoreLe32(bytes, image.SizeOfInitializedDataOffset(),
              static_cast<uint32_t>(LoadLe32(bytes, image.SizeOfInitializedDataOffset()) +
                                    section.size()));
  }

  // The image size follows the last section; the checksum covers the result.
  PeImage rewritten;
  // A fresh parse reads the layout as it now stands, including any new section.
  if (!rewritten.Parse(bytes, error)) return false;
  const PeSection& last = rewritten.Sections().back();
  // SizeOfImage is the end of the last section, rounded up: 0x8000 + 0x1234 with an alignment of
  // 0x1000 gives 0xA000.
  StoreLe32(
      bytes, rewritten.SizeOfImageOffset(),
      static_cast<uint32_t>(AlignUp(
          uint64_t{last.VirtualAddress} + std::max(last.VirtualSize, last.RawSize), sectionAlign)));
  // The checksum is written last, because it covers every other byte of the result.
  StoreLe32(bytes, rewritten.ChecksumOffset(), PeChecksum(bytes, rewritten.ChecksumOffset()));
  return true;
}

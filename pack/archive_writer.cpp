// The archive writer. A file header is written first with the sizes it will
// have, the data follows, and the header is rewritten with the final packed
// size and CRC (its length does not change).
#include "pack/archive_writer.hpp"

#include <algorithm>

#include "crypt/crc32.hpp"
#include "pack/lz_entry_encoder.hpp"

namespace {

constexpr size_t kCopyChunk = 1 << 16;

}  // namespace

bool StoredEncoder::Encode(const EntryReader& read, const PackedSink& sink) {
  std::vector<uint8_t> buffer(kCopyChunk);
  for (;;) {
    int64_t got = read(buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) return true;
    sink(buffer.data(), static_cast<size_t>(got));
  }
}

ArchiveWriter::ArchiveWriter(ArchiveOutput& output, ArchiveOptions options)
    : output_(output), options_(options) {}

void ArchiveWriter::Begin() {
  output_.Write(kSignature, kSignatureSize);
  uint16_t flags = 0;
  if (options_.Volume) flags |= MainIsVolume;
  if (options_.Solid) flags |= MainSolid;
  if (options_.NumberedVolumes) flags |= MainNumberedVolumes;
  WriteBytes(BuildMainHeader(flags));
}

void ArchiveWriter::AddComment(const std::string& text, bool utf16) {
  ServiceBlock block;
  block.Name = kCommentBlockName;
  if (utf16) {
    block.Attributes = kCommentIsUtf16;
    for (char16_t unit : Utf8ToUtf16(text)) {
      block.Data.push_back(static_cast<uint8_t>(unit));
      block.Data.push_back(static_cast<uint8_t>(unit >> 8));
    }
  } else {
    block.Data.assign(text.begin(), text.end());
  }
  AddServiceBlock(block);
}

void ArchiveWriter::AddServiceBlock(const ServiceBlock& block) {
  FileHeaderFields fields;
  fields.Type = kServiceType;
  fields.PackedSize = block.Data.size();
  fields.UnpackedSize = block.Data.size();
  std::vector<uint8_t> packed;
  if (options_.ServiceLevel > 0 && !block.Data.empty()) {
    packed = LzPackBuffer(block.Data, options_.ServiceLevel);
    if (packed.size() < block.Data.size()) {
      fields.Method = static_cast<uint8_t>(kMethodFastest + options_.ServiceLevel - 1);
      fields.PackedSize = packed.size();
    } else {
      packed.clear();
    }
  }
  fields.HostSystem = block.HostSystem;
  fields.DataCrc = Crc32(block.Data.data(), block.Data.size());
  fields.Attributes = block.Attributes;
  fields.Name.assign(block.Name.begin(), block.Name.end());
  fields.ServiceData = block.ServiceData;
  fields.Times = block.Times;
  WriteBytes(BuildFileHeader(fields));
  WriteBytes(fields.Method == kMethodStored ? block.Data : packed);
}

namespace {

FileHeaderFields FieldsFor(const EntryInfo& info) {
  FileHeaderFields fields;
  EncodedName name = EncodeEntryName(info.Name, info.Form);
  fields.Name = name.Field;
  fields.Flags = info.ExtraFlags;
  if (name.Unicode) fields.Flags |= FileUnicodeName;
  fields.HostSystem = info.HostSystem;
  fields.Attributes = info.Attributes;
  fields.Times = info.Times;
  fields.LargeSizes = info.LargeSizes;
  fields.UnknownSize = info.UnknownSize;
  return fields;
}

}  // namespace

void ArchiveWriter::AddDirectory(const EntryInfo& info) {
  FileHeaderFields fields = FieldsFor(info);
  fields.Flags |= FileDirectoryMask;
  fields.Attributes |= kAttrDirectory;
  fields.Method = kMethodStored;
  fields.NeededVersion = stored_.Version();
  WriteBytes(BuildFileHeader(fields));
}

bool ArchiveWriter::AddFile(const EntryInfo& info, int64_t size, const EntryReader& read,
                            EntryEncoder* encoder) {
  if (encoder == nullptr) encoder = &stored_;
  FileHeaderFields fields = FieldsFor(info);
  fields.Method = encoder->Method();
  fields.NeededVersion = encoder->Version();
  fields.UnpackedSize = static_cast<uint64_t>(size);
  // In a solid archive every compressed file after the first continues the
  // stream of the one before.
  if (options_.Solid && encoder != &stored_) {
    if (solidStarted_) fields.Flags |= FileSolid;
    solidStarted_ = true;
  }
  // Large sizes are decided before the data is known, so the header keeps its
  // length when it is rewritten.
  if (static_cast<uint64_t>(size) > 0xFFFFFFFFu - 0xFFFFu) fields.LargeSizes = true;

  const uint64_t headerPosition = output_.Tell();
  WriteBytes(BuildFileHeader(fields));

  uint32_t crc = 0xFFFFFFFFu;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  EntryReader counted = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    int64_t got = read(buffer, capacity);
    if (got > 0) {
      crc = Crc32Update(crc, buffer, static_cast<size_t>(got));
      unpacked += static_cast<uint64_t>(got);
    }
    return got;
  };
  PackedSink sink = [&](const uint8_t* data, size_t count) {
    output_.Write(data, count);
    packed += count;
  };
  bool ok = encoder->Encode(counted, sink);

  const uint64_t end = output_.Tell();
  fields.PackedSize = packed;
  fields.UnpackedSize = unpacked;
  fields.DataCrc = ~crc;
  output_.Seek(headerPosition);
  WriteBytes(BuildFileHeader(fields));
  output_.Seek(end);
  return ok && unpacked == static_cast<uint64_t>(size);
}

bool ArchiveWriter::AddFile(const EntryInfo& info, const std::vector<uint8_t>& data,
                            EntryEncoder* encoder) {
  size_t offset = 0;
  EntryReader read = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    size_t count = std::min(capacity, data.size() - offset);
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(offset),
              data.begin() + static_cast<std::ptrdiff_t>(offset + count), buffer);
    offset += count;
    return static_cast<int64_t>(count);
  };
  return AddFile(info, static_cast<int64_t>(data.size()), read, encoder);
}

void ArchiveWriter::End() {
  WriteBytes(BuildEndHeader(0));
}

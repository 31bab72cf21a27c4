// The update of an archive: one pass over the old entries in their order,
// with the new ones merged in.
#include "pack/archive_update.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "pack/entry_decoder.hpp"
#include "platform/file_node.hpp"

namespace {

constexpr int kCopyChunk = 1 << 16;

// Names are the same as file names are: with case on POSIX, without on Windows.
char16_t FoldCase(char16_t c) {
#ifdef _WIN32
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c - 'A' + 'a');
#endif
  return c;
}

// Copies the bytes [start, end) of the old archive to the output.
void CopyRange(ArchiveReader& reader, int64_t start, int64_t end, ArchiveOutput& output) {
  std::vector<uint8_t> buffer(kCopyChunk);
  reader.Seek(start, SeekOrigin::Begin);
  while (start < end) {
    const int want = static_cast<int>(std::min<int64_t>(kCopyChunk, end - start));
    const int got = reader.Read(buffer.data(), want);
    if (got <= 0) break;
    output.Write(buffer.data(), static_cast<size_t>(got));
    start += got;
  }
}

// What the writer stores about an entry packed again: everything its header
// says but the sizes, the method and the encryption.
EntryInfo InfoFrom(const FileHeader& header) {
  EntryInfo info;
  if (header.HasFlag(FileUnicodeName) && header.WideName[0] != 0) {
    info.Name = Utf16ToUtf8(header.WideName);
  } else {
    info.Name = header.Name;
    info.Form = NameForm::Oem;
  }
  info.Attributes = header.Attributes;
  info.HostSystem = header.HostSystem;
  info.Times.Modification = header.ModTime;
  info.Times.Creation = header.CreateTime;
  info.Times.Access = header.AccessTime;
  info.Times.Archiving = header.ArchiveTime;
  info.LargeSizes = header.HasFlag(FileLargeSizes);
  info.ExtraFlags = header.BlockFlags & FileVersioned;
  return info;
}

bool IsUnixLink(const FileHeader& header) {
  return header.HostSystem == kHostUnix && (header.Attributes & kUnixTypeMask) == kUnixLink;
}

// The rebuild of a solid archive: old entries are decoded in their order
// into a spool file and packed again from there.
class Rebuild {
 public:
  Rebuild(ArchiveReader& reader, const UpdatePlan& plan, ArchiveWriter& writer,
          ArchiveOutput& output)
      : reader_(reader), plan_(plan), writer_(writer), output_(output), decoder_(plan.Password) {}
  ~Rebuild() {
    if (spool_.IsOpen()) spool_.CloseAndDelete();
  }

  // The entry: decoded (always, as the later ones may continue its stream)
  // and, when kept, packed again.
  UpdateOutcome Entry(const IndexedEntry& entry, bool keep) {
    reader_.Seek(entry.Start, SeekOrigin::Begin);
    if (reader_.ReadBlock() == 0) return UpdateOutcome::Damaged;
    const FileHeader& header = reader_.File;
    const int64_t subBlocks = reader_.NextBlockStart;
    if (header.IsDirectory()) {
      if (!keep) return UpdateOutcome::Done;
      writer_.AddDirectory(InfoFrom(header));
    } else {
      if (keep && !OpenSpool()) return UpdateOutcome::Damaged;
      FileHandle* target = keep ? &spool_ : nullptr;
      if (target != nullptr) {
        spool_.Seek(0, SeekOrigin::Begin);
        spool_.Truncate();
      }
      if (!decoder_.Decode(reader_, target)) {
        return header.HasFlag(FileEncrypted) ? UpdateOutcome::WrongPassword
                                             : UpdateOutcome::Damaged;
      }
      if (!keep) return UpdateOutcome::Done;
      const EntryInfo info = InfoFrom(header);
      const int64_t size = decoder_.Produced();
      spool_.Seek(0, SeekOrigin::Begin);
      EntryReader read = [this](uint8_t* buffer, size_t capacity) -> int64_t {
        return spool_.Read(buffer, static_cast<int>(std::min<size_t>(capacity, 1 << 20)));
      };
      const EntryRewind rewind = [this]() { return spool_.Seek(0, SeekOrigin::Begin); };
      writer_.AddFile(info, size, read, IsUnixLink(header) ? nullptr : plan_.Encoder, rewind);
    }
    writer_.WritePending();
    CopyRange(reader_, subBlocks, entry.End, output_);
    return UpdateOutcome::Done;
  }

 private:
  bool OpenSpool() {
    if (spool_.IsOpen()) return true;
    spool_.ReportErrors = true;
    return CreateBeside(plan_.SpoolName, ".zofspool", spool_, spoolName_);
  }

  ArchiveReader& reader_;
  const UpdatePlan& plan_;
  ArchiveWriter& writer_;
  ArchiveOutput& output_;
  EntryDecoder decoder_;
  FileHandle spool_;
  std::string spoolName_;
};

}  // namespace

bool ArchiveNameLess(const std::u16string& a, const std::u16string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '\\') return true;
    if (b[i] == '\\') return false;
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

bool ArchiveNameLess(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '\\') return true;
    if (b[i] == '\\') return false;
    return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]);
  }
  return a.size() < b.size();
}

bool PasswordOpensArchive(ArchiveReader& reader, const ArchiveIndex& index, const char* password) {
  const IndexedEntry* smallest = nullptr;
  for (const IndexedEntry& entry : index.Entries) {
    if (entry.Encrypted && !entry.Directory && entry.PackedSize > 0 &&
        (smallest == nullptr || entry.PackedSize < smallest->PackedSize)) {
      smallest = &entry;
    }
  }
  if (smallest == nullptr) return true;
  reader.Seek(smallest->Start, SeekOrigin::Begin);
  if (reader.ReadBlock() == 0) return false;
  EntryDecoder decoder(password);
  return decoder.Decode(reader, nullptr);
}

UpdateOutcome WriteUpdatedArchive(ArchiveReader& reader, const ArchiveIndex& index,
                                  const UpdatePlan& plan, ArchiveWriter& writer,
                                  ArchiveOutput& output, bool rebuild) {
  writer.Begin();
  if (plan.ReplaceComment) {
    if (!plan.Comment.empty()) writer.AddComment(plan.Comment);
  }
  for (const ArchiveIndex::Block& block : index.Leading) {
    if (block.Comment && plan.ReplaceComment) continue;
    writer.WritePending();
    CopyRange(reader, block.Start, block.End, output);
  }

  std::vector<std::u16string> newNames;
  newNames.reserve(plan.NewNames.size());
  for (const std::string& name : plan.NewNames) newNames.push_back(Utf8ToUtf16(name));
  // The new entries by name, to find the one that takes an old entry's place.
  auto folded = [](std::u16string name) {
    for (char16_t& c : name) c = FoldCase(c);
    return name;
  };
  std::map<std::u16string, size_t> byName;
  for (size_t k = 0; k < newNames.size(); ++k) byName.emplace(folded(newNames[k]), k);
  std::vector<bool> done(newNames.size(), false);
  std::vector<bool> written(newNames.size(), false);
  auto add = [&](size_t k) {
    done[k] = true;
    written[k] = plan.AddNew(k);
  };

  std::unique_ptr<Rebuild> rebuilder;
  if (rebuild) rebuilder.reset(new Rebuild(reader, plan, writer, output));
  size_t next = 0;
  for (size_t i = 0; i < index.Entries.size(); ++i) {
    const IndexedEntry& entry = index.Entries[i];
    for (; next < newNames.size() && ArchiveNameLess(newNames[next], entry.Name); ++next) {
      if (!done[next]) add(next);
    }
    // A new entry of the same name takes the old one's place; when it could
    // not be stored (its file could not be read), the old one stays.
    bool keep = plan.Keep[i];
    const auto same = byName.find(folded(entry.Name));
    if (same != byName.end()) {
      if (!done[same->second]) add(same->second);
      if (written[same->second]) keep = false;
    }
    if (rebuilder) {
      const UpdateOutcome outcome = rebuilder->Entry(entry, keep);
      if (outcome != UpdateOutcome::Done) return outcome;
    } else if (keep) {
      writer.WritePending();
      CopyRange(reader, entry.Start, entry.End, output);
    }
  }
  for (; next < newNames.size(); ++next) {
    if (!done[next]) add(next);
  }
  writer.End();
  return UpdateOutcome::Done;
}

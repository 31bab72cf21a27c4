// Folder times and modes, and links, after the run's last entry.
#include "extract/deferred_entries.hpp"

#include "platform/error_reporter.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_node.hpp"
#include "platform/strings.hpp"

// Stored by value in records_ and followed by the wide name with its terminator, then the narrow
// name with its terminator. The two lengths let Finish find both names without scanning.
struct DeferredEntries::Record {
  bool IsLink;
  // HasTime[i] says whether Times[i] holds a value to restore.
  bool HasTime[3];
  TimeStamp Times[3];  // modification, creation, access
  uint32_t Mode;
  // The placeholder file of a link, as it was written.
  uint64_t Device;
  uint64_t Inode;
  int64_t Size;
  size_t NameLength;  // bytes, without the terminator
  size_t WideLength;  // units, without the terminator
};

namespace {

// The longest link target taken from an entry; larger data stays a file.
constexpr size_t kMaxLinkTarget = 4095;

}  // namespace

void DeferredEntries::Add(const Record& record, const char* name, const WideChar* wideName) {
  // Each record's start is saved before its bytes are appended, so Finish reaches record i
  // directly.
  const size_t at = records_.Size();
  offsets_.Append(&at, sizeof(at));
  records_.Append(&record, sizeof(record));
  records_.Append(wideName, (record.WideLength + 1) * sizeof(WideChar));
  records_.Append(name, record.NameLength + 1);
  // The next record starts aligned for its fields.
  const size_t padding = (alignof(Record) - records_.Size() % alignof(Record)) % alignof(Record);
  // Example: with alignof(Record) 8 and 45 bytes used, padding is (8 - 5) % 8 = 3, giving 48. At
  // 48 bytes the outer % 8 makes the padding 0 instead of 8.
  records_.Resize(records_.Size() + padding);
}

void DeferredEntries::AddFolder(const char* name, const WideChar* wideName,
                                const TimeStamp* modification, const TimeStamp* creation,
                                const TimeStamp* access, uint32_t mode) {
  Record record = {};
  const TimeStamp* times[3] = {modification, creation, access};
  for (int i = 0; i < 3; ++i) {
    // A time whose year is 0 counts as absent.
    record.HasTime[i] = times[i] != nullptr && times[i]->Year != 0;
    if (record.HasTime[i]) record.Times[i] = *times[i];
  }
  // A folder with no time and no mode to set is not recorded.
  if (!record.HasTime[0] && !record.HasTime[1] && !record.HasTime[2] && mode == kNoMode) return;
  record.Mode = mode;
  record.NameLength = StringLength(name);
  record.WideLength = WideLength(EmptyIfNull(wideName));
  Add(record, name, EmptyIfNull(wideName));
}

void DeferredEntries::AddLink(const char* name, const WideChar* wideName) {
  NodeInfo node;
  // Only a plain file of at most kMaxLinkTarget bytes is recorded, and only where Unix metadata
  // exists. Anything else stays the file that was written.
  if (!kHasUnixMetadata || !LookUpNode(name, wideName, &node) || node.Kind != NodeKind::File ||
      static_cast<uint64_t>(node.Size) > kMaxLinkTarget) {
    return;
  }
  Record record = {};
  record.IsLink = true;
  record.Mode = kNoMode;
  record.Device = node.Device;
  record.Inode = node.Inode;
  record.Size = node.Size;
  record.NameLength = StringLength(name);
  record.WideLength = WideLength(EmptyIfNull(wideName));
  Add(record, name, EmptyIfNull(wideName));
}

void DeferredEntries::MakeLink(const Record& record, const char* name, const WideChar* wideName) {
  // Only the placeholder written by this run is replaced: a later entry of
  // the same name, or the user, may have put something else there.
  NodeInfo node;
  if (!LookUpNode(name, wideName, &node) || node.Kind != NodeKind::File ||
      node.Device != record.Device || node.Inode != record.Inode || node.Size != record.Size) {
    return;
  }
  // One byte more than the longest target leaves room for the terminator.
  char target[kMaxLinkTarget + 1];
  FileHandle placeholder;
  placeholder.ReportErrors = false;
  if (!placeholder.Open(name, wideName)) return;
  const int got = placeholder.Read(target, static_cast<int>(kMaxLinkTarget));
  placeholder.Close();
  // A read that does not give exactly the recorded size leaves the file as it is.
  if (got != record.Size) return;
  target[got] = 0;
  // StringLength stops at a zero byte, so a target holding one comes out shorter and is refused,
  // like an empty target.
  if (StringLength(target) != static_cast<size_t>(got) || got == 0) return;  // no link target
  // The file is deleted before the link takes its name. A failure of either step is reported as a
  // create error, and the run goes on with the next record.
  if (!DeleteByName(name, wideName) || !MakeSymbolicLink(name, wideName, target)) {
    ErrorReporter::CreateError(name);
    ErrorReporter::SetCode(ExitCode::CreateError);
  }
}

void DeferredEntries::Finish() {
  const size_t count = Count();
  // Each record is reached through its saved offset, and an empty wide name is passed on as null.
  const size_t* offsets = reinterpret_cast<const size_t*>(offsets_.Data());
  auto at = [&](size_t i, const char** name, const WideChar** wide) {
    const uint8_t* base = records_.Data() + offsets[i];
    const Record* record = reinterpret_cast<const Record*>(base);
    *wide = reinterpret_cast<const WideChar*>(base + sizeof(Record));
    *name = reinterpret_cast<const char*>(*wide + record->WideLength + 1);
    if ((*wide)[0] == 0) *wide = nullptr;
    return record;
  };
  const char* name;
  const WideChar* wide;
  // Links are made first, because making a link changes its folder's time.
  for (size_t i = 0; i < count; ++i) {
    const Record* record = at(i, &name, &wide);
    if (kHasUnixMetadata && record->IsLink) MakeLink(*record, name, wide);
  }
  // i-- > 0 visits count-1 down to 0 and ends without wrapping the unsigned index, even when count
  // is 0.
  for (size_t i = count; i-- > 0;) {
    const Record* record = at(i, &name, &wide);
    if (record->IsLink) continue;
    SetTimesByName(name, record->HasTime[0] ? &record->Times[0] : nullptr,
                   record->HasTime[1] ? &record->Times[1] : nullptr,
                   record->HasTime[2] ? &record->Times[2] : nullptr);
    if (kHasUnixMetadata && record->Mode != kNoMode) SetPermissions(name, wide, record->Mode);
  }
  // Both buffers are freed, so a second call finds nothing to do.
  records_.Free();
  offsets_.Free();
}

// NextVolume: moves an archive reader from one volume of a set to the next,
// asking for the file when it cannot be found, and positions it on the
// continuation of the entry that was being read.
#include "archive/archive_reader.hpp"
#include "archive/data_pipe.hpp"
#include "archive/extract_callbacks.hpp"
#include "archive/format.hpp"
#include "archive/volume_name.hpp"
#include "generated/message_ids.hpp"
#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/strings.hpp"

namespace {

// The UTF-16 name of the next volume: the current UTF-16 name with the tail
// that changed in the narrow name (from just before its volume number on)
// replaced by that narrow tail. Empty when the UTF-16 name is too short.
void DeriveWideName(const WideChar* current, const char* nextName, WideChar* out) {
  out[0] = 0;
  if (current == nullptr || current[0] == 0) return;
  const char* digit = FindVolumeDigit(nextName);
  size_t tailStart = StringLength(nextName);
  if (digit != nullptr) {
    const char* p = digit;
    while (p > nextName && IsDigit(p[-1])) --p;
    if (p > nextName) --p;
    tailStart = static_cast<size_t>(p - nextName);
  }
  size_t tailLength = StringLength(nextName) - tailStart;
  size_t wideLength = WideLength(current);
  if (wideLength <= tailLength) return;
  size_t keep = wideLength - tailLength;
  if (keep >= kMaxPath) keep = kMaxPath - 1;
  WideCopyAtMost(out, current, keep);
  out[keep] = 0;
  WideChar tail[kMaxPath];
  if (!AnsiToWide(nextName + tailStart, tail, kMaxPath)) {
    out[0] = 0;
    return;
  }
  WideAppendBounded(out, tail, kMaxPath);
}

}  // namespace

bool NextVolume(ArchiveReader& archive, DataPipe* pipe, char commandLetter) {
  (void)commandLetter;
  const uint8_t interruptedType = archive.CurrentType;
  const bool split = (interruptedType == kFileHeaderType || interruptedType == kServiceType) &&
                     archive.CurrentHeader().HasFlag(FileContinuesInNext);

  if (pipe != nullptr && split) {
    const FileHeader& header = archive.CurrentHeader();
    if (header.NeededVersion >= kVersionStored && header.DataCrc != 0xFFFFFFFFu &&
        pipe->PackedCrc != ~header.DataCrc) {
      LogError(LoadMessage(MsgPackedCrcFailed), header.Name);
    }
  }

  const int64_t position = archive.Tell();
  char previousName[kMaxPath];
  WideChar previousWide[kMaxPath];
  CopyBounded(previousName, archive.FileName, kMaxPath);
  WideCopyBounded(previousWide, archive.WideFileName, kMaxPath);
  archive.Close();

  const bool extensionStyle = (archive.Main.BlockFlags & MainNumberedVolumes) == 0;
  char nextName[kMaxPath];
  CopyBounded(nextName, previousName, kMaxPath);
  MakeNextVolumeName(nextName, extensionStyle);
  WideChar nextWide[kMaxPath];
  DeriveWideName(previousWide, nextName, nextWide);

  bool triedAlternative = false;
  while (!archive.Open(nextName, nextWide[0] != 0 ? nextWide : nullptr)) {
    if (!triedAlternative) {
      triedAlternative = true;
      char alternative[kMaxPath];
      CopyBounded(alternative, previousName, kMaxPath);
      MakeNextVolumeName(alternative, true);
      if (archive.Open(alternative, nullptr)) {
        CopyBounded(nextName, alternative, kMaxPath);
        nextWide[0] = 0;
        break;
      }
    }
    if (!CurrentCallbacks().AskNextVolume(nextName, kMaxPath)) {
      LogError(LoadMessage(MsgVolumeAbsent));
      // The previous volume comes back where it was, so the caller can still
      // finish what it has.
      if (archive.Open(previousName, previousWide[0] != 0 ? previousWide : nullptr)) {
        archive.Seek(position, SeekOrigin::Begin);
      }
      return false;
    }
    nextWide[0] = 0;
  }

  archive.Reopen(true);
  CurrentCallbacks().OnVolumeStart(nextName);

  if (split) {
    archive.FindBlock(interruptedType);
  } else {
    archive.ReadBlock();
  }
  const bool atFileHeader = archive.CurrentType == kFileHeaderType;
  if (atFileHeader) {
    archive.NormalizeAttributes();
    archive.Seek(static_cast<int64_t>(static_cast<uint64_t>(archive.NextBlockStart) -
                                      archive.File.FullPackedSize),
                 SeekOrigin::Begin);
  }

  if (pipe != nullptr) {
    const bool atEnd = archive.CurrentType == kEndHeaderType;
    const FileHeader& header = archive.CurrentHeader();
    pipe->ContinuesInNextVolume = atEnd ? false : header.HasFlag(FileContinuesInNext);
    if (!atEnd) pipe->PackedLeft = static_cast<int64_t>(header.FullPackedSize);
    pipe->ArchiveSize = archive.FileLength();
    pipe->PackedRead = 0;
    pipe->PackedCrc = 0xFFFFFFFFu;
  }
  return true;
}

// ExtractEntry: what one block of the archive means for the extraction.
#include "extract/extract_entry.hpp"

#include "archive/archive_reader.hpp"
#include "archive/extract_callbacks.hpp"
#include "archive/format.hpp"
#include "extract/create_output.hpp"
#include "extract/extract_job.hpp"
#include "extract/service_block.hpp"
#include "generated/message_ids.hpp"
#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/file_node.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

// Files of this size or more are pre-sized only when their packed data can
// lie inside the archive file.
constexpr uint64_t kLargeOutput = 100000000;
// Pre-sizing only when the packed data is at least 1/2048 of the output.
constexpr uint64_t kMaxPresizeRatio = 2048;

// Moves to the next block. A block that claims to end beyond the end of the
// file moves to the end instead: the next read then finds nothing and reports
// the unexpected end, where a seek to the claimed position could be refused by
// the system (a fatal seek error).
void SkipToNextBlock(ArchiveReader& archive) {
  if (!archive.IsOpen()) return;
  int64_t length = archive.FileLength();
  if (archive.NextBlockStart > length) {
    archive.Seek(length, SeekOrigin::Begin);
  } else {
    archive.SkipBlock();
  }
}

bool IsBadNameChar(uint8_t c) {
  return c < 32 || c == '?' || c == '*' || c == '<' || c == '>' || c == '|' || c == '"';
}

// Whether a '..' component is left in a UTF-16 name.
bool HasParentComponent(const WideChar* name) {
  const WideChar* start = name;
  for (const WideChar* p = name;; ++p) {
    if (*p == 0 || *p == '\\' || *p == '/') {
      if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
      if (*p == 0) return false;
      start = p + 1;
    }
  }
}

const WideChar* WideOrNull(const WideChar* name) {
  return name[0] != 0 ? name : nullptr;
}

void ApplyTimes(const ExtractOptions& options, const FileHeader& header, const TimeStamp** mod,
                const TimeStamp** create, const TimeStamp** access) {
  *mod = options.RestoreModTime ? &header.ModTime : nullptr;
  *create = options.RestoreCreateTime ? &header.CreateTime : nullptr;
  *access = options.RestoreAccessTime ? &header.AccessTime : nullptr;
}

// The permission bits to restore for an entry made on Unix, or kNoMode.
uint32_t PermissionsToRestore(const ExtractOptions& options, uint32_t unixMode) {
  if (!kHasUnixMetadata || !options.RestoreUnixMetadata || unixMode == 0) {
    return DeferredEntries::kNoMode;
  }
  uint32_t mode = unixMode & kUnixPermissionMask;
  if (!options.RestoreSetIdBits) mode &= ~kUnixSetIdBits;
  return mode;
}

// A folder entry (extract set): create it, or take the existing one. Its
// times (and mode) are set when the run has written its contents.
void ExtractDirectory(ExtractJob& job, const ExtractOptions& options, const FileHeader& header,
                      uint32_t unixMode) {
  ++job.ProcessedCount;
  const WideChar* wide = WideOrNull(job.DestWideName);
  bool created = CreateDir(job.DestName, wide, header.Attributes) == CreateDirDone;
  bool exists = false;
  if (!created) {
    exists = FileExists(job.DestName, wide);
    if (exists && !IsDirectoryAttr(GetAttributes(job.DestName, wide))) {
      bool rejected;
      CreateOutput(nullptr, job.DestName, job.DestWideName, header.DosTime,
                   static_cast<int64_t>(header.FullUnpackedSize), &rejected);
      exists = false;
      wide = WideOrNull(job.DestWideName);
    }
    MakePath(job.DestName, wide, true);
    created = CreateDir(job.DestName, wide, header.Attributes) == CreateDirDone;
  }
  if (created) {
    job.PrevExtracted = true;
  } else if (exists) {
    SetAttributesByName(job.DestName, wide, header.Attributes);
    job.PrevExtracted = true;
  } else {
    LogError(LoadMessage(MsgCannotCreateFolder), job.DestName);
    ErrorReporter::SetCode(ExitCode::CreateError);
  }
  if (job.PrevExtracted) {
    const TimeStamp *mod, *create, *access;
    ApplyTimes(options, header, &mod, &create, &access);
    job.Deferred.AddFolder(job.DestName, WideOrNull(job.DestWideName), mod, create, access,
                           PermissionsToRestore(options, unixMode));
  }
}

// Creates the output file; on failure tries once more under a repaired name.
bool CreateEntryOutput(ExtractJob& job, FileHandle& output, const FileHeader& header) {
  bool rejected;
  int64_t size = static_cast<int64_t>(header.FullUnpackedSize);
  if (CreateOutput(&output, job.DestName, job.DestWideName, header.DosTime, size, &rejected)) {
    return true;
  }
  if (rejected) return false;
  ErrorReporter::CreateError(job.DestName);
  ErrorReporter::SetCode(ExitCode::CreateError);
  if (IsUsableName(job.DestName)) return false;
  LogError(LoadMessage(MsgRepairedName));
  RepairName(job.DestName);
  job.DestWideName[0] = 0;
  MakePath(job.DestName, nullptr, true);
  if (CreateOutput(&output, job.DestName, job.DestWideName, header.DosTime, size, &rejected)) {
    return true;
  }
  if (!rejected) ErrorReporter::CreateError(job.DestName);
  return false;
}

// Blocks other than file headers.
bool HandleOtherBlock(ExtractJob& job, ExtractOptions& options, ArchiveReader& archive) {
  switch (archive.CurrentType) {
    case kTrailerType:
    case kTrailerType2:
      job.TrailerSeen = true;
      break;
    case kServiceType:
      if (StringCompare(archive.Service.Name, kTrailerBlockName) == 0) job.TrailerSeen = true;
      if (job.PrevExtracted) {
        ApplyServiceBlock(options, archive, job.DestName, WideOrNull(job.DestWideName));
      }
      break;
    case kEndHeaderType:
      if ((archive.End.BlockFlags & EndNextVolume) == 0) return false;
      if (!NextVolume(archive, nullptr, 'X')) {
        ErrorReporter::SetCode(ExitCode::Warning);
        return false;
      }
      job.TrailerSeen = false;
      archive.Seek(archive.BlockStart, SeekOrigin::Begin);
      return true;
    default:
      break;
  }
  SkipToNextBlock(archive);
  return true;
}

}  // namespace

bool IsUsableName(const char* name) {
  if (name[0] == 0) return false;
  size_t index = 0;
  for (const char* p = name; *p != 0; p = StepChar(p), ++index) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (IsBadNameChar(c)) return false;
    if (c == ':' && p - name >= 2) return false;
    if (c == ' ' && IsPathSeparator(p[1])) return false;
  }
  return true;
}

void RepairName(char* name) {
  for (char* p = name; *p != 0; p = StepChar(p)) {
    uint8_t c = static_cast<uint8_t>(*p);
    if (IsBadNameChar(c) || (c == ':' && p - name >= 2) || (c == ' ' && IsPathSeparator(p[1]))) {
      *p = '_';
    }
  }
}

bool ExtractEntry(ExtractJob& job, ExtractOptions& options, ArchiveReader& archive,
                  int headerSize) {
  DataPipe& pipe = job.Pipe;
  if (headerSize <= 0) {
    if (!pipe.ContinuesInNextVolume) return false;
    if (!NextVolume(archive, nullptr, 'X')) {
      ErrorReporter::SetCode(ExitCode::Warning);
      return false;
    }
    job.TrailerSeen = false;
  }
  if (archive.CurrentType != kFileHeaderType) return HandleOtherBlock(job, options, archive);

  FileHeader& header = archive.File;
  job.PrevExtracted = false;
  if (job.TrailerSeen) return false;
  if (static_cast<size_t>(job.MatchedCount) >= options.FileMasks.Count() && job.AllMatchesExact) {
    return false;
  }

  // The entry's name: OEM bytes made ANSI; a usable UTF-16 name wins.
  OemToAnsi(header.Name, job.ArchiveName, kMaxPath);
  job.WideArchiveName[0] = 0;
  bool exact = false;
  bool matched = MatchEntry(options, header, job.ArchiveName, &exact) != 0;
  if (matched && !exact) job.AllMatchesExact = false;
  bool unicode = header.HasFlag(FileUnicodeName);
  if (unicode) {
    SafeRelativeNameW(header.WideName, job.WideArchiveName, kMaxPath);
    if (HasParentComponent(job.WideArchiveName)) {
      // A '..' left in the UTF-16 name would leave the destination: the
      // narrow name (which loses every '..') is used instead.
      job.WideArchiveName[0] = 0;
      unicode = false;
    } else {
      char converted[kMaxPath];
      if (WideToAnsi(job.WideArchiveName, converted, kMaxPath) && IsUsableName(converted)) {
        CopyBounded(job.ArchiveName, converted, kMaxPath);
      }
    }
  }
  {
    char safe[kMaxPath];
    SafeRelativeName(job.ArchiveName, safe, kMaxPath);
    CopyBounded(job.ArchiveName, safe, kMaxPath);
  }

  if (archive.IsVolumeLabel()) {
    SkipToNextBlock(archive);
    return true;
  }
  if (header.HasFlag(FileVersioned) && !exact) matched = false;

  // The Unix mode of an entry made on Unix, before it becomes plain attributes.
  const uint32_t unixMode = header.HostSystem == kHostUnix ? header.Attributes : 0;
  archive.NormalizeAttributes();
  pipe.ContinuesInNextVolume = header.HasFlag(FileContinuesInNext);
  pipe.NextVolumeFailed = false;
  // Unsigned: a packed size near 2^64 wraps back to the data start as the
  // reader's position arithmetic did.
  archive.Seek(
      static_cast<int64_t>(static_cast<uint64_t>(archive.NextBlockStart) - header.FullPackedSize),
      SeekOrigin::Begin);

  bool test = options.CommandLetter == 'T';
  bool extract = false;
  bool skipSolid = !matched && archive.IsSolid;
  if (matched || skipSolid) {
    if (!CurrentCallbacks().OnFileStart(job.ArchiveName, skipSolid)) return false;

    bool encrypted = header.HasFlag(FileEncrypted);
    if (encrypted && job.Password[0] == 0) {
      if (!CurrentCallbacks().AskPassword(kPasswordForFile, job.ArchiveName, job.Password,
                                          kPasswordBufferSize)) {
        LogErrorLine(nullptr);
        LogErrorLine(LoadMessage(MsgWrongPassword), job.ArchiveName);
        job.PasswordCancelled = true;
        return false;
      }
    }

    // The name that the system calls take (the UTF-16 one when there is one)
    // must hold the whole path: a cut one would name another file.
    bool nameFits = StringLength(options.DestPath) + StringLength(job.ArchiveName) < kMaxPath;
    CopyBounded(job.DestName, options.DestPath, kMaxPath);
    AppendBounded(job.DestName, job.ArchiveName, kMaxPath);
    job.DestWideName[0] = 0;
    if (unicode) {
      if (options.WideDestPath[0] != 0) {
        WideCopyBounded(job.DestWideName, options.WideDestPath, kMaxPath);
      } else {
        AnsiToWide(options.DestPath, job.DestWideName, kMaxPath);
      }
      nameFits = WideLength(job.DestWideName) + WideLength(job.WideArchiveName) < kMaxPath;
      WideAppendBounded(job.DestWideName, job.WideArchiveName, kMaxPath);
    }

    extract = !skipSolid && !header.HasFlag(FileContinuedFromPrev);
    if (extract && !test && !nameFits) {
      LogError(LoadMessage(header.IsDirectory() ? MsgCannotCreateFolder : MsgCannotCreate),
               job.ArchiveName);
      ErrorReporter::SetCode(ExitCode::CreateError);
      extract = false;
    }
    bool decodable = header.Method == kMethodStored || header.NeededVersion == kVersion29 ||
                     header.NeededVersion == kVersion36;
    if (!decodable) {
      LogError(LoadMessage(MsgUnknownMethod), job.ArchiveName);
      extract = false;
      ErrorReporter::SetCode(ExitCode::Warning);
    }

    FileHandle output;
    if (header.IsDirectory()) {
      if (extract) {
        if (test) {
          ++job.ProcessedCount;
        } else {
          ExtractDirectory(job, options, header, unixMode);
        }
      }
      // Folders are not counted as matches: a mask naming a folder exactly
      // still selects the files inside it.
      SkipToNextBlock(archive);
      return true;
    }

    if (extract && !test && !CreateEntryOutput(job, output, header)) extract = false;
    // Whatever kept this entry from its output, a solid archive runs its data
    // through the decoder (which passes over a version it cannot decode) and
    // goes on with the next entry: a later one may start a new solid group.
    if (!extract && archive.IsSolid) {
      skipSolid = true;
      test = true;
      extract = true;
    }

    if (extract) {
      if (!skipSolid) {
        if (!test && output.IsDevice()) {
          LogError(LoadMessage(MsgOutputIsDevice));
          ErrorReporter::WriteError(job.DestName);
        }
        ++job.ProcessedCount;
      }
      pipe.PackedRead = 0;
      pipe.UnpackedWritten = 0;
      pipe.UnpackedCrc = 0xFFFFFFFFu;
      pipe.PackedCrc = 0xFFFFFFFFu;
      pipe.SetDecryption(encrypted ? header.NeededVersion : 0, job.Password,
                         header.HasFlag(FileHasSalt) ? header.Salt : nullptr,
                         header.NeededVersion >= kVersion36, &archive);
      pipe.PackedLeft = static_cast<int64_t>(header.FullPackedSize);
      pipe.AttachFiles(&archive, &output);
      pipe.TestMode = test;
      pipe.SkipCrc = skipSolid;

      uint64_t packed = header.FullPackedSize;
      uint64_t unpacked = header.FullUnpackedSize;
      if (!test && !archive.BrokenHeader && packed > unpacked / kMaxPresizeRatio &&
          (unpacked < kLargeOutput || static_cast<uint64_t>(archive.FileLength()) > packed)) {
        output.Preallocate(static_cast<int64_t>(unpacked));
      }

      if (!header.HasFlag(FileContinuedFromPrev)) {
        if (header.Method == kMethodStored) {
          pipe.CopyStored(static_cast<int64_t>(unpacked));
        } else {
          job.Decoder.SetUnpackedSize(static_cast<int64_t>(unpacked));
          job.Decoder.Decode(header.NeededVersion, header.HasFlag(FileSolid));
        }
      }
      SkipToNextBlock(archive);

      // Without its next volume the entry is incomplete: the absent volume
      // has been reported, so no CRC error is added and the output goes.
      bool broken = pipe.NextVolumeFailed;
      if (broken) {
        ErrorReporter::SetCode(ExitCode::Warning);
      } else if (!skipSolid && ~header.DataCrc != pipe.UnpackedCrc) {
        LogError(LoadMessage(encrypted ? MsgEncryptedCrcFailed : MsgCrcFailed), job.ArchiveName);
        broken = true;
        ErrorReporter::SetCode(ExitCode::CrcError);
      }
      if (!test && !broken) {
        const TimeStamp *mod, *create, *access;
        ApplyTimes(options, header, &mod, &create, &access);
        output.SetTimes(mod, create, access);
        output.Close();
        output.SetAttributes(header.Attributes);
        if ((unixMode & kUnixTypeMask) == kUnixLink && options.RestoreUnixMetadata) {
          job.Deferred.AddLink(job.DestName, WideOrNull(job.DestWideName));
        } else {
          const uint32_t mode = PermissionsToRestore(options, unixMode);
          if (mode != DeferredEntries::kNoMode) {
            SetPermissions(job.DestName, WideOrNull(job.DestWideName), mode);
          }
        }
        job.PrevExtracted = true;
      }
      // A broken output stays open: its handle deletes it when destroyed.
    }
    pipe.Output = nullptr;
  }

  if (matched) ++job.MatchedCount;
  if (pipe.NextVolumeFailed || !archive.IsOpen()) return false;
  if (!extract) {
    if (!archive.IsSolid || skipSolid) {
      SkipToNextBlock(archive);
    } else {
      return false;
    }
  }
  return true;
}

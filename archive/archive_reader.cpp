// ArchiveReader: signature search, main-header check, comment pre-scan and the
// reading and checking of every block header.
#include "archive/archive_reader.hpp"

#include "archive/extract_callbacks.hpp"
#include "archive/header_buffer.hpp"
#include "archive/header_decryptor.hpp"
#include "archive/packed_unicode_name.hpp"
#include "archive/position_keeper.hpp"
#include "generated/message_ids.hpp"
#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"

namespace {

// Compared with constants one byte at a time, so that the module image itself
// never holds the 7 signature bytes in a row (the search would find them).
bool IsSignature(const uint8_t* b) {
  return b[0] == 0x5A && b[1] == 0x6F && b[2] == 0x66 && b[3] == 0x21 && b[4] == 0x1A &&
         b[5] == 0x07 && b[6] == 0x00;
}

// Reads one extended time group into time (bit 0x8 set): the DOS time unless it
// is the modification group, the odd second and the fraction bytes.
void ReadExtTime(HeaderBuffer& buffer, unsigned group, bool isModification, TimeStamp& time) {
  if (!isModification) time.FromDosTime(buffer.Get32());
  if ((group & kExtTimeOddSecond) != 0) time.Second += 1;
  unsigned count = group & kExtTimeFractionBytesMask;
  uint32_t fraction = 0;
  for (unsigned j = 0; j < count; ++j) {
    fraction |= static_cast<uint32_t>(buffer.GetByte()) << (8 * (3 - count + j));
  }
  time.Fraction = fraction;
}

void SlashesToBackslashesW(WideChar* name) {
  for (; *name != 0; ++name) {
    if (*name == u'/') *name = u'\\';
  }
}

}  // namespace

// Password always points at a usable buffer: the caller's, or the zero-filled ownPassword_ array.
// A first byte of 0 therefore means no password yet, which makes ReadEncryptionSetup prompt for
// one.
ArchiveReader::ArchiveReader(char* password)
    : Password(password != nullptr ? password : ownPassword_),
      Decryptor(DefaultHeaderDecryptor()) {}

ArchiveReader::~ArchiveReader() {
  // Only the reader's own buffer is wiped; a caller's password buffer is left as it is.
  FillBytes(ownPassword_, 0, sizeof(ownPassword_));
}

// OpenOrReport does its own logging on failure. Only a failed CheckArchive logs "unknown format"
// here and closes the file, so a false return never leaves the file open.
bool ArchiveReader::OpenArchive(const char* name, const WideChar* wideName) {
  if (!OpenOrReport(name, wideName)) return false;
  if (!CheckArchive(false)) {
    LogError(LoadMessage(MsgUnknownFormat));
    Close();
    return false;
  }
  return true;
}

// CheckArchive has already read the first 7 bytes, so the scan starts at Tell() just after them.
// SfxOffset is stored as an absolute file offset.
bool ArchiveReader::SearchSignature() {
  uint8_t* buffer = static_cast<uint8_t*>(AllocateOrStop(kSignatureSearchBuffer));
  int64_t start = Tell();
  int count = Read(buffer, static_cast<int>(kSignatureSearchRead));
  bool found = false;
  // count >= 7 stops the loop on a failed or short read. i <= count - 7 keeps every 7-byte compare
  // inside the bytes read; for example, count 100 scans i = 0..93.
  for (int i = 0;
       count >= static_cast<int>(kSignatureSize) && i <= count - static_cast<int>(kSignatureSize);
       ++i) {
    // The single-byte test rules out most positions before the full compare is made.
    if (buffer[i] == 0x5A && IsSignature(buffer + i)) {
      SfxOffset = static_cast<uint32_t>(start + i);
      Seek(SfxOffset, SeekOrigin::Begin);
      uint8_t signature[kSignatureSize];
      // Reading the signature again leaves the position just past it, as in the direct case in
      // CheckArchive, so the next ReadBlock starts at the main header.
      Read(signature, static_cast<int>(kSignatureSize));
      found = true;
      break;
    }
  }
  FreeMemory(buffer);
  return found;
}

bool ArchiveReader::CheckArchive(bool tolerateBadMainCrc) {
  // This is cleared before any early return, so a failed check never leaves an earlier archive's
  // encrypted-header state behind.
  HeadersEncrypted = false;
  uint8_t signature[kSignatureSize];
  if (Read(signature, static_cast<int>(kSignatureSize)) != static_cast<int>(kSignatureSize)) {
    return false;
  }
  // SfxOffset stays 0 when the file starts with the signature; SearchSignature overwrites it
  // otherwise.
  SfxOffset = 0;
  if (!IsSignature(signature) && !SearchSignature()) return false;

  // The main header. When nothing could be read, the CRC comparison below
  // decides with what the reader last read.
  ReadBlock();
  // This moves to NextBlockStart, the first block after the main header, before the flags below
  // are read from Main.
  SkipBlock();
  if (LastHeaderCrc != Main.HeaderCrc) {
    LogError(LoadMessage(MsgArchiveHeaderCorrupt));
    if (!tolerateBadMainCrc) return false;
  }
  IsVolume = (Main.BlockFlags & MainIsVolume) != 0;
  // This is the first source of HasComment; the sub-block pre-scan below can also set it to true,
  // but never back to false.
  HasComment = (Main.BlockFlags & MainOldComment) != 0;
  IsSolid = (Main.BlockFlags & MainSolid) != 0;
  HeadersEncrypted = (Main.BlockFlags & MainHeadersEncrypted) != 0;
  // A header cipher version newer than the one supported makes the archive unusable. It is
  // reported as a warning code, and OpenArchive then logs "unknown format".
  if (Main.HeaderCipherVersion > kMaxHeaderCipherVersion) {
    ErrorReporter::SetCode(ExitCode::Warning);
    return false;
  }
  // Encrypted headers need the decryptor of the cryptography layer.
  if (HeadersEncrypted && Decryptor == nullptr) {
    ErrorReporter::SetCode(ExitCode::Warning);
    return false;
  }

  // Pre-scan the service sub-blocks right after the main header for a comment.
  {
    PositionKeeper keeper(*this);
    // The ReadBlock calls in the loop overwrite BlockStart and NextBlockStart, so they are saved
    // and restored afterwards. CurrentType and Service keep the values of the last block read.
    int64_t savedBlockStart = BlockStart;
    int64_t savedNextBlockStart = NextBlockStart;
    // The scan stops at the first block that is not a service sub-block, or when ReadBlock returns
    // 0, so only the sub-blocks directly after the main header count.
    while (ReadBlock() != 0 && CurrentType == kServiceType) {
      if (StringCompare(Service.Name, kCommentBlockName) == 0) HasComment = true;
      SkipBlock();
    }
    BlockStart = savedBlockStart;
    NextBlockStart = savedNextBlockStart;
  }
  return true;
}

void ArchiveReader::Reopen(bool tolerateBadMainCrc) {
  // Unlike OpenArchive, this does not close the file; it raises a fatal error through
  // ErrorReporter::Stop.
  if (!CheckArchive(tolerateBadMainCrc)) {
    LogError(LoadMessage(MsgUnknownFormat));
    ErrorReporter::Stop(ExitCode::FatalError);
  }
}

bool ArchiveReader::ReadEncryptionSetup() {
  // Every encrypted header is preceded by its own salt, which is read here before the header
  // bytes.
  if (Read(HeaderSalt, kSaltSize) != kSaltSize) return false;
  // With an empty password, the user is asked, and AskPassword writes into the Password buffer. A
  // refusal closes the archive and stops the run with UserBreak.
  if (Password[0] == 0 && !CurrentCallbacks().AskPassword(kPasswordForHeaders, FileName, Password,
                                                          kPasswordBufferSize)) {
    Close();
    ErrorReporter::Stop(ExitCode::UserBreak);
  }
  Decryptor->SetupKey(Password, HeaderSalt, Main.HeaderCipherVersion >= kVersion36);
  return true;
}

// The fields are read in the fixed byte order that follows the 7 common bytes. Reordering any Get
// call shifts every later field.
void ArchiveReader::ParseFileHeader(HeaderBuffer& buffer, FileHeader& header, bool isService) {
  header.PackedSize = buffer.Get32();
  header.UnpackedSize = buffer.Get32();
  header.HostSystem = buffer.GetByte();
  header.DataCrc = buffer.Get32();
  header.DosTime = buffer.Get32();
  header.NeededVersion = buffer.GetByte();
  header.Method = buffer.GetByte();
  header.NameSize = buffer.Get16();
  header.Attributes = buffer.Get32();
  if (header.HasFlag(FileLargeSizes)) {
    header.PackedSizeHigh = buffer.Get32();
    header.UnpackedSizeHigh = buffer.Get32();
  } else {
    header.PackedSizeHigh = 0;
    header.UnpackedSizeHigh = 0;
    // Without large sizes, an UnpackedSize equal to kUnknownSize marks an unknown size. It becomes
    // 0 with kUnknownSizeHigh as the high part, which is the pattern SizeUnknown tests for.
    if (header.UnpackedSize == kUnknownSize) {
      header.UnpackedSize = 0;
      header.UnpackedSizeHigh = kUnknownSizeHigh;
    }
  }
  // For example, PackedSizeHigh 1 with PackedSize 0x10 gives 0x100000010.
  header.FullPackedSize = (static_cast<uint64_t>(header.PackedSizeHigh) << 32) | header.PackedSize;
  header.FullUnpackedSize =
      (static_cast<uint64_t>(header.UnpackedSizeHigh) << 32) | header.UnpackedSize;

  // The name field: at most 4095 bytes are read.
  size_t nameBytes = header.NameSize < kMaxNameBytes ? header.NameSize : kMaxNameBytes;
  // The field has one byte more than the maximum read, to hold the terminating zero.
  char field[kMaxNameBytes + 1];
  buffer.GetBytes(field, nameBytes);
  field[nameBytes] = 0;
  CopyBounded(header.Name, field, kMaxPath);
  header.WideName[0] = 0;

  if (isService) {
    // The service data is whatever the header holds beyond the fixed part, the name and the salt.
    // It is computed as int, so a header smaller than those parts gives a value of 0 or less and
    // no data instead of an unsigned wrap.
    int serviceSize = static_cast<int>(header.HeaderSize) - static_cast<int>(header.NameSize) -
                      static_cast<int>(kFileHeaderFixedSize);
    if (header.HasFlag(FileHasSalt)) serviceSize -= kSaltSize;
    if (serviceSize > 0) {
      header.ServiceData.Resize(static_cast<size_t>(serviceSize));
      buffer.GetBytes(header.ServiceData.Data(), static_cast<size_t>(serviceSize));
    } else {
      header.ServiceData.Clear();
    }
  } else {
    header.ServiceData.Clear();
    if (header.HasFlag(FileUnicodeName)) {
      size_t length = StringLength(field);
      // The name is UTF-8 exactly when the field has no zero byte. If a zero byte is found within
      // the part read, the bytes after it are the packed UTF-16 form.
      if (length == header.NameSize) {
        // No zero byte: the name is UTF-8; Name becomes its OEM form.
        Utf8ToWide(field, header.WideName, kMaxPath - 1);
        char ansi[kMaxPath];
        // If the conversion fails, an empty ANSI string is passed to AnsiToOem.
        if (!WideToAnsi(header.WideName, ansi, kMaxPath - 1)) ansi[0] = 0;
        ansi[kMaxPath - 1] = 0;
        AnsiToOem(ansi, header.Name, kMaxPath);
      } else if (length < nameBytes) {
        // A longer name without a zero byte in the part read has neither form.
        DecodePackedUnicodeName(reinterpret_cast<const uint8_t*>(field), nameBytes,
                                reinterpret_cast<const uint8_t*>(field) + length + 1,
                                nameBytes - length - 1, header.WideName, kMaxPath);
      }
      // When neither decoding produced a wide name, the flag is dropped, so later code treats the
      // entry as having only Name.
      if (header.WideName[0] == 0) header.BlockFlags &= static_cast<uint16_t>(~FileUnicodeName);
    }
    // Below kVersionDirectoryFlags, a directory is marked only in its attributes. Setting
    // FileDirectoryMask here makes IsDirectory work for these entries too.
    if (header.NeededVersion < kVersionDirectoryFlags &&
        (header.Attributes & kAttrDirectory) != 0) {
      header.BlockFlags |= FileDirectoryMask;
    }
    if (header.HostSystem >= kHostFirstUnknown) {
      header.Attributes = header.IsDirectory() ? kAttrDirectory : kAttrArchive;
    }
    for (char* p = header.Name; *p != 0; p = StepChar(p)) {
      if (*p == '/') *p = '\\';
    }
    SlashesToBackslashesW(header.WideName);
  }

  // The salt follows the name (or service data) and comes before the extended time area. That
  // order matters, because the buffer is read strictly in sequence.
  if (header.HasFlag(FileHasSalt)) buffer.GetBytes(header.Salt, kSaltSize);
  header.ModTime.FromDosTime(header.DosTime);
  header.CreateTime.Clear();
  header.AccessTime.Clear();
  header.ArchiveTime.Clear();
  header.ExtTimeFlags = 0;
  if (header.HasFlag(FileExtTime)) {
    header.ExtTimeFlags = buffer.Get16();
    TimeStamp* times[kExtTimeGroups] = {&header.ModTime, &header.CreateTime, &header.AccessTime,
                                        &header.ArchiveTime};
    for (int k = 0; k < kExtTimeGroups; ++k) {
      // Each group occupies 4 bits of ExtTimeFlags at ExtTimeShift(k). k == 0 is the modification
      // time, whose DOS part is already in ModTime.
      unsigned group = (header.ExtTimeFlags >> ExtTimeShift(k)) & 0xF;
      if ((group & kExtTimePresent) != 0) ReadExtTime(buffer, group, k == 0, *times[k]);
    }
  }
}

int ArchiveReader::ReadBlock() {
  // A wrong header password closes the archive; reading then simply ends.
  if (!IsOpen()) return 0;
  BlockStart = Tell();
  // Only blocks from SfxOffset + kFirstEncryptedBlock onward are encrypted; the main header before
  // that point is always read in plain form.
  const bool encrypted =
      HeadersEncrypted && BlockStart >= static_cast<int64_t>(SfxOffset) + kFirstEncryptedBlock;
  if (encrypted && (Decryptor == nullptr || !ReadEncryptionSetup())) return 0;

  HeaderBuffer buffer(*this, encrypted ? Decryptor : nullptr);
  buffer.Fill(kBlockHeaderSize);
  // An empty fill means nothing is left to read. An end exactly at the file length returns 0
  // silently; it is reported as unexpected only when a block start or the computed next start lies
  // past the end.
  if (buffer.Size() == 0) {
    int64_t length = FileLength();
    if (BlockStart > length || NextBlockStart > length) {
      LogError(LoadMessage(MsgUnexpectedEnd));
      ErrorReporter::SetCode(ExitCode::Warning);
    }
    return 0;
  }

  BlockHeader common;
  common.HeaderCrc = buffer.Get16();
  common.BlockType = buffer.GetByte();
  common.BlockFlags = buffer.Get16();
  common.HeaderSize = buffer.Get16();
  // A size below 7 cannot even cover the common fields, and it would make the next-block
  // arithmetic unreliable, so the damage is fatal.
  if (common.HeaderSize < kBlockHeaderSize) {
    LogError(LoadMessage(MsgFileHeaderCorrupt), "???");
    BrokenHeader = true;
    ErrorReporter::SetCode(ExitCode::CrcError);
    return 0;
  }
  // For an old-comment block, or a main header with the old-comment flag, only kMainHeaderSize
  // bytes in total are taken as the header, whatever HeaderSize says.
  const bool shortMain =
      common.BlockType == kMainHeaderType && (common.BlockFlags & MainOldComment);
  if (common.BlockType == kOldCommentType || shortMain) {
    buffer.Fill(kMainHeaderSize - kBlockHeaderSize);
  } else {
    buffer.Fill(common.HeaderSize - kBlockHeaderSize);
  }
  // Computed unsigned: a huge packed size wraps around instead of overflowing.
  uint64_t next = static_cast<uint64_t>(BlockStart) + common.HeaderSize;

  switch (common.BlockType) {
    case kMainHeaderType:
      // Only the common 7 fields of the record are overwritten here; the type-specific fields are
      // read next.
      static_cast<BlockHeader&>(Main) = common;
      Main.MainReserved1 = buffer.Get16();
      Main.MainReserved2 = buffer.Get32();
      Main.HeaderCipherVersion =
          (common.BlockFlags & MainHasCipherVersion) != 0 ? buffer.GetByte() : 0;
      break;
    case kFileHeaderType:
    case kServiceType: {
      const bool isService = common.BlockType == kServiceType;
      FileHeader& header = isService ? Service : File;
      static_cast<BlockHeader&>(header) = common;
      ParseFileHeader(buffer, header, isService);
      // The next block begins after this header and after the entry's packed data.
      next += header.FullPackedSize;
      // The stored check is the complement of the buffer's CRC, cut to 16 bits. A mismatch here is
      // only a warning: the block is still returned.
      uint16_t crc = static_cast<uint16_t>(~buffer.Crc(header.HasFlag(FilePartialCrc)));
      if (crc != header.HeaderCrc) {
        // The marker added to a service sub-block's name shows in the log line which block is
        // damaged.
        if (isService) AppendBounded(header.Name, "- ???", kMaxPath);
        BrokenHeader = true;
        ErrorReporter::SetCode(ExitCode::Warning);
        LogError(LoadMessage(MsgFileHeaderCorrupt), OemToAnsiShared(header.Name));
      }
      break;
    }
    case kEndHeaderType:
      static_cast<BlockHeader&>(End) = common;
      End.EndDataCrc = (common.BlockFlags & EndHasDataCrc) != 0 ? buffer.Get32() : 0;
      End.VolumeNumber = (common.BlockFlags & EndHasVolumeNumber) != 0 ? buffer.Get16() : 0;
      break;
    default:
      // Blocks of other types that carry a 32-bit data size are skipped over that data as well.
      if ((common.BlockFlags & kBlockHasDataSize) != 0) next += buffer.Get32();
      break;
  }
  NextBlockStart = static_cast<int64_t>(next);

  // This is computed over the whole header read. CheckArchive compares it with Main.HeaderCrc,
  // since the main-header case does no check of its own.
  LastHeaderCrc = static_cast<uint16_t>(~buffer.Crc(false));
  CurrentType = common.BlockType;

  if (encrypted) {
    // An encrypted header occupies its padded 16-byte blocks plus the salt that preceded it, so
    // both are added to reach the next block.
    NextBlockStart += static_cast<int64_t>(buffer.Padding() + kSaltSize);
    if (common.HeaderCrc != LastHeaderCrc) {
      bool zeroTail = false;
      // An end header flagged with EndZeroTail is accepted despite the mismatch when the 7 bytes
      // just before the current position are all zero.
      if (common.BlockType == kEndHeaderType && (common.BlockFlags & EndZeroTail) != 0) {
        PositionKeeper keeper(*this);
        Seek(-static_cast<int64_t>(kSignatureSize), SeekOrigin::Current);
        zeroTail = true;
        for (size_t i = 0; i < kSignatureSize; ++i) {
          if (ReadByte() != 0) zeroTail = false;
        }
      }
      if (!zeroTail) {
        LogError(LoadMessage(MsgEncryptedCrcFailed), FileName);
        // Closing the archive makes every later ReadBlock return 0 at once through the IsOpen
        // check.
        Close();
        BrokenHeader = true;
        ErrorReporter::SetCode(ExitCode::CrcError);
        return 0;
      }
    }
  }

  // A header that does not move forward (for example, one whose sizes wrapped the unsigned sum)
  // would make FindBlock and FindServiceBlock loop forever.
  if (NextBlockStart <= BlockStart) {
    LogError(LoadMessage(MsgFileHeaderCorrupt), "???");
    BrokenHeader = true;
    ErrorReporter::SetCode(ExitCode::CrcError);
    return 0;
  }
  return static_cast<int>(buffer.Size());
}

void ArchiveReader::SkipBlock() {
  // A position the file system cannot seek to (a header claiming an absurd
  // size) lies beyond the end: go to the end, where reading reports it.
  if (!TrySeek(NextBlockStart, SeekOrigin::Begin)) Seek(0, SeekOrigin::End);
}

// The end header ends the search unless it is the type searched for. Every 128th block gives a
// pending cancel request a chance.
int ArchiveReader::FindBlock(uint8_t type) {
  for (unsigned count = 1;; ++count) {
    int size = ReadBlock();
    if (size == 0) return 0;
    if (CurrentType == kEndHeaderType && type != kEndHeaderType) return 0;
    if (count % 128 == 0) PollCancel();
    if (CurrentType == type) return size;
    SkipBlock();
  }
}

// Unlike FindBlock, this also stops at an end header and never polls for cancel.
int ArchiveReader::FindServiceBlock(const char* name) {
  for (;;) {
    int size = ReadBlock();
    if (size == 0 || CurrentType == kEndHeaderType) return 0;
    if (CurrentType == kServiceType && StringCompare(Service.Name, name) == 0) return size;
    SkipBlock();
  }
}

bool ArchiveReader::IsVolumeLabel() const {
  // The volume-label attribute bit is only honoured for hosts up to kHostWin32.
  return File.HostSystem <= kHostWin32 && (File.Attributes & kAttrVolumeLabel) != 0;
}

void ArchiveReader::NormalizeAttributes() {
  if (File.HostSystem >= kHostFirstOther) {
    File.Attributes = File.IsDirectory() ? kAttrDirectory : kAttrArchive;
  }
}

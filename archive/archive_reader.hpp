// ArchiveReader: an archive file opened for reading. Finds the signature (the
// archive may follow a module image), checks the main header, then reads block
// headers one at a time on request, checking each one and computing where the
// next block begins. It keeps the main header, the last file header, the last
// service sub-block header and the end header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/block_headers.hpp"
#include "archive/data_pipe.hpp"
#include "platform/file_handle.hpp"

class HeaderDecryptor;

// Size of a password buffer (the run's options hold one).
constexpr size_t kPasswordBufferSize = 128;

class ArchiveReader : public FileHandle {
 public:
  // password: the run's 128-byte password buffer (read for encrypted headers
  // and sub-blocks, written by the password prompt); null: an empty one of the
  // reader's own.
  explicit ArchiveReader(char* password = nullptr);
  ~ArchiveReader() override;

  // Opens the file and checks it; on failure logs "unknown format or damaged",
  // closes the file and returns false. Open failures log "Cannot open".
  bool OpenArchive(const char* name, const WideChar* wideName);
  // Locates the archive in the open file and reads the main header.
  bool CheckArchive(bool tolerateBadMainCrc);
  // CheckArchive for a volume just opened by the volume switch; a file that is
  // not an archive is a fatal error.
  void Reopen(bool tolerateBadMainCrc);

  // Reads the block at the current position. Returns the header bytes read
  // (at least 7), or 0 at the end of the file or on fatal damage.
  int ReadBlock();
  void SkipBlock();
  // Reads blocks until one of the type (0 when none or at an end header).
  int FindBlock(uint8_t type);
  // Reads blocks until a service sub-block named exactly name.
  int FindServiceBlock(const char* name);

  bool IsDirectory() const { return File.IsDirectory(); }
  bool IsVolumeLabel() const;
  // Attributes of other systems become 0x10 (directory) or 0x20 (file).
  void NormalizeAttributes();

  // The current header: the service record after a 0x7A block, else the file
  // header record.
  const FileHeader& CurrentHeader() const { return CurrentType == kServiceType ? Service : File; }

  char* Password;              // kPasswordBufferSize bytes
  HeaderDecryptor* Decryptor;  // null: encrypted headers cannot be read

  uint32_t SfxOffset = 0;
  int64_t BlockStart = 0;      // the block last read (its salt when encrypted)
  int64_t NextBlockStart = 0;  // the block after it
  uint8_t CurrentType = 0;
  uint16_t LastHeaderCrc = 0;  // over the whole header last read

  bool IsVolume = false;
  bool IsSolid = false;
  bool HasComment = false;
  bool HeadersEncrypted = false;
  bool BrokenHeader = false;

  MainHeader Main;
  FileHeader File;
  FileHeader Service;
  EndHeader End;

  uint8_t HeaderSalt[kSaltSize] = {};
  // Where the last scan for keys to derive ahead stopped, and the CloseTally
  // it was made under (archive/key_prefetch_scan.cpp).
  int64_t KeyScanEnd = 0;
  uint32_t KeyScanTally = 0;
  // Unpacks service sub-block data (comments, security data, streams).
  DataPipe Pipe;

 private:
  bool SearchSignature();
  bool ReadEncryptionSetup();
  void ParseFileHeader(class HeaderBuffer& buffer, FileHeader& header, bool isService);

  char ownPassword_[kPasswordBufferSize] = {};
};

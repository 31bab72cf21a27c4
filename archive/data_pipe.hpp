// DataPipe: the one path of an entry's bytes. On the input side it hands the
// decoder (or the stored copy) the entry's packed data from the archive, never
// past the entry's packed size, keeps the CRC of the packed bytes of a part that
// continues in the next volume, and decrypts. On the output side it writes the
// unpacked bytes to a file, into a memory buffer (never past its capacity) or
// nowhere (test mode), counting them and keeping their CRC.
//
// Every ExtractJob owns one pipe for file entries; every ArchiveReader owns one
// for its service sub-blocks (comments, security data, streams).
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypt/aes_decryptor.hpp"
#include "unpack/decoder_io.hpp"

class ArchiveReader;
class FileHandle;
struct BlockHeader;

class DataPipe : public DecoderIo {
 public:
  DataPipe();
  DataPipe(const DataPipe&) = delete;
  DataPipe& operator=(const DataPipe&) = delete;

  // Sets the fields below that have a documented reset value.
  void Reset();
  // Sets Archive and/or Output; a null argument leaves that field as it was.
  void AttachFiles(ArchiveReader* archive, FileHandle* output);
  void SetMemoryOutput(uint8_t* buffer, size_t capacity);
  // Prepares decryption of the packed data: version is the entry's format
  // version for an encrypted entry and 0 otherwise; salt is 8 bytes or null.
  // The key comes from the key cache or is derived (versions 29 and up).
  // Returns false when decryption is asked for but cannot be done (a version
  // below 29). following: the reader whose current block is this entry; the
  // keys of the encrypted entries after it are then derived ahead (none for
  // null).
  bool SetDecryption(int version, const char* password, const uint8_t* salt, bool newKeyHash,
                     ArchiveReader* following);

  // DecoderIo: at most count bytes of packed data (count a multiple of 16 when
  // decrypting); 0 at the end of the entry's data, -1 when a read failed, the
  // archive is closed or the next volume could not be opened.
  int ReadPacked(uint8_t* buffer, int count) override;
  // DecoderIo: consumes count bytes of unpacked output.
  void WriteUnpacked(const uint8_t* data, size_t count) override;
  // Copies an entry stored without compression. A negative size means the
  // unpacked size is unknown: everything read is written. Bytes beyond a known
  // size are read and dropped.
  void CopyStored(int64_t unpackedSize);

  // Source side.
  ArchiveReader* Archive = nullptr;        // reset: none
  int64_t PackedLeft = 0;                  // reset: 0; packed bytes left in this volume part
  bool ContinuesInNextVolume = false;      // reset: false
  char CommandLetter = 0;                  // reset: 0; 'X' or 'T', handed to the volume switch
  bool NextVolumeFailed = false;           // reset: false
  const BlockHeader* CrcHeader = nullptr;  // reset: none; whose flags decide the packed CRC
  int64_t PackedRead = 0;                  // reset: 0; delivered from this volume part
  uint32_t PackedCrc = 0xFFFFFFFFu;        // reset: 0xFFFFFFFF; of this volume part
  int64_t ArchiveSize = 0;                 // total of the progress bar

  // Decryption: the CBC chain runs on from one ReadPacked to the next.
  AesDecryptor Decryptor;
  int DecryptVersion = 0;  // reset: 0; 0 = reads are not decrypted

  // Output side.
  FileHandle* Output = nullptr;  // reset: none
  bool MemoryOutput = false;     // reset: false
  uint8_t* MemoryCursor = nullptr;
  size_t MemoryLeft = 0;
  bool TestMode = false;               // reset: false; count and CRC only
  bool SkipCrc = false;                // reset: false
  int64_t UnpackedWritten = 0;         // reset: 0
  uint32_t UnpackedCrc = 0xFFFFFFFFu;  // reset: 0xFFFFFFFF
  bool ShowProgress = true;            // reset: true

 private:
  bool KeepsPackedCrc() const;
};

// Switches the archive to its next volume (pipe: the pipe reading the
// interrupted entry, or null), asking for the file when it is not found. On
// failure ("The required volume is absent") the previous volume is open again
// at its old position and false is returned. Defined in next_volume.cpp.
bool NextVolume(ArchiveReader& archive, DataPipe* pipe, char commandLetter);

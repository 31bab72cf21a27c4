// DataPipe: bounded reads from the archive, counted and checksummed writes.
#include "archive/data_pipe.hpp"

#include "archive/archive_reader.hpp"
#include "archive/extract_callbacks.hpp"
#include "archive/format.hpp"
#include "archive/key_prefetch_scan.hpp"
#include "crypt/crc32.hpp"
#include "crypt/key_prefetch.hpp"
#include "crypt/setup_key.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_handle.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"

namespace {

// This is the size of the buffer CopyStored allocates and the size of each ReadPacked request it
// makes.
constexpr int kStoredChunk = 65536;

}  // namespace

DataPipe::DataPipe() {
  // Reset does not touch MemoryCursor, MemoryLeft, ArchiveSize or Decryptor; those keep their
  // member initialisers.
  Reset();
}

void DataPipe::Reset() {
  Archive = nullptr;
  PackedLeft = 0;
  ContinuesInNextVolume = false;
  CommandLetter = 0;
  NextVolumeFailed = false;
  CrcHeader = nullptr;
  PackedRead = 0;
  PackedCrc = 0xFFFFFFFFu;
  DecryptVersion = 0;
  Output = nullptr;
  MemoryOutput = false;
  TestMode = false;
  SkipCrc = false;
  UnpackedWritten = 0;
  UnpackedCrc = 0xFFFFFFFFu;
  ShowProgress = true;
}

void DataPipe::AttachFiles(ArchiveReader* archive, FileHandle* output) {
  if (archive != nullptr) Archive = archive;
  if (output != nullptr) Output = output;
}

void DataPipe::SetMemoryOutput(uint8_t* buffer, size_t capacity) {
  MemoryOutput = true;
  MemoryCursor = buffer;
  MemoryLeft = capacity;
}

bool DataPipe::SetDecryption(int version, const char* password, const uint8_t* salt,
                             bool newKeyHash, ArchiveReader* following) {
  // An empty or null password, or version 0, turns decryption off and counts as success.
  bool wanted = version != 0 && password != nullptr && password[0] != 0;
  DecryptVersion = wanted ? version : 0;
  if (!wanted) return true;
  // Versions before 29 used other ciphers: no key is set up for them.
  bool skip = version < kVersion29;
  SetupKey(Decryptor, password, salt, newKeyHash, skip);
  // The entries after this one each need their own key: derive them while
  // this one is decoded.
  if (!skip && following != nullptr && KeyPrefetch::Instance().Remaining() == 0) {
    PrefetchFollowingKeys(*following, password);
  }
  return !skip;
}

bool DataPipe::KeepsPackedCrc() const {
  // A set CrcHeader overrides Archive->File; with CrcHeader null, Archive must be set.
  uint16_t flags = CrcHeader != nullptr ? CrcHeader->BlockFlags : Archive->File.BlockFlags;
  return (flags & FileContinuesInNext) != 0;
}

int DataPipe::ReadPacked(uint8_t* buffer, int count) {
  const int requested = count;
  int total = 0;
  bool failed = false;
  uint8_t* cursor = buffer;
  while (count > 0) {
    int64_t chunk = count;
    // The read is clamped to what is left of this volume part. With nothing left, got is 0, the
    // loop ends, and 0 is returned as the end of the data.
    if (PackedLeft < chunk) chunk = PackedLeft > 0 ? PackedLeft : 0;
    if (Archive == nullptr || !Archive->IsOpen()) return -1;
    int got = chunk > 0 ? Archive->Read(cursor, static_cast<int>(chunk)) : 0;
    if (got < 0) {
      failed = true;
      break;
    }
    if (got > 0 && KeepsPackedCrc()) PackedCrc = Crc32Update(PackedCrc, cursor, got);
    PackedRead += got;
    total += got;
    cursor += got;
    count -= got;
    PackedLeft -= got;
    // At the end of a part that continues elsewhere, the next volume is opened and the loop fills
    // the rest of the request from it.
    if (PackedLeft == 0 && ContinuesInNextVolume) {
      if (!NextVolume(*Archive, this, CommandLetter)) {
        NextVolumeFailed = true;
        return -1;
      }
      continue;
    }
    break;
  }
  if (Archive != nullptr && ShowProgress) {
    CurrentCallbacks().SetProgress(ArchiveSize, Archive->BlockStart + PackedRead);
  }
  // Whole 16-byte blocks in place: a short last read is rounded up inside the
  // caller's buffer (its size is a multiple of 16 when decrypting; a caller
  // that asks for less never gets bytes beyond its request touched).
  if (!failed && DecryptVersion != 0 && total > 0) {
    // The count is rounded up to whole 16-byte blocks but kept within the request. For example,
    // total 20 with requested 32 decrypts 32 bytes; total 20 with requested 24 decrypts 16.
    int blocks = (total + 15) & ~15;
    if (blocks > requested) blocks = requested & ~15;
    Decryptor.DecryptInPlace(buffer, blocks);
  }
  PollCancel();
  return failed ? -1 : total;
}

void DataPipe::WriteUnpacked(const uint8_t* data, size_t count) {
  if (MemoryOutput) {
    // A write that does not fit into what is left of the buffer is dropped whole, yet it is still
    // counted and added to the CRC below.
    if (count <= MemoryLeft) {
      CopyBytes(MemoryCursor, data, count);
      MemoryCursor += count;
      MemoryLeft -= count;
    }
  } else if (!TestMode && Output != nullptr) {
    Output->Write(data, static_cast<int>(count));
  }
  UnpackedWritten += static_cast<int64_t>(count);
  if (!SkipCrc) UnpackedCrc = Crc32Update(UnpackedCrc, data, count);
  PollCancel();
}

void DataPipe::CopyStored(int64_t unpackedSize) {
  uint8_t* buffer = static_cast<uint8_t*>(AllocateOrStop(kStoredChunk));
  for (;;) {
    int got = ReadPacked(buffer, kStoredChunk);
    if (got <= 0) break;
    if (unpackedSize >= 0) {
      // For example, with unpackedSize 100000, the writes are 65536 bytes and then 34464; any
      // later reads write nothing.
      int64_t take = got < unpackedSize ? got : unpackedSize;
      if (take > 0) WriteUnpacked(buffer, static_cast<size_t>(take));
      unpackedSize -= take;
    } else {
      WriteUnpacked(buffer, static_cast<size_t>(got));
    }
  }
  FreeMemory(buffer);
}

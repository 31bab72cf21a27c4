#include "archive/key_prefetch_scan.hpp"

#include <cstdint>

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "archive/position_keeper.hpp"
#include "crypt/key_cache.hpp"
#include "crypt/key_prefetch.hpp"
#include "platform/encoding.hpp"
#include "platform/strings.hpp"

namespace {

// The headers looked at in one scan, encrypted or not.
constexpr int kMaxBlocksScanned = 1024;

// Reads size bytes at position; false on a short read.
bool ReadAt(FileHandle& file, int64_t position, uint8_t* buffer, int size) {
  return file.TrySeek(position, SeekOrigin::Begin) && file.Read(buffer, size) == size;
}

}  // namespace

void PrefetchFollowingKeys(ArchiveReader& archive, const char* password) {
  if (password == nullptr || password[0] == 0 || archive.HeadersEncrypted || !archive.IsOpen()) {
    return;
  }
  // The headers up to the last scan's end were looked at already; entries
  // whose keys need no derivation must not scan them again one by one.
  if (archive.KeyScanTally == archive.CloseTally && archive.NextBlockStart < archive.KeyScanEnd) {
    return;
  }
  KeyRequest requests[KeyPrefetch::kMaxRequests];
  int count = 0;
  const KeyCache& cache = KeyCache::Instance();
  {
    PositionKeeper keeper(archive);
    const bool reportErrors = archive.ReportErrors;
    archive.ReportErrors = false;
    const int64_t length = archive.FileLength();
    int64_t position = archive.NextBlockStart;
    // The fixed part of a file header, the large sizes; the salt comes after
    // the name.
    uint8_t header[kFileHeaderFixedSize + kLargeSizesSize];
    int blocks = 0;
    for (; blocks < kMaxBlocksScanned && count < KeyPrefetch::kMaxRequests; blocks++) {
      if (position <= 0 || position + kBlockHeaderSize > length) break;
      if (!ReadAt(archive, position, header, kBlockHeaderSize)) break;
      const uint8_t type = header[2];
      const uint16_t flags = LoadLe16(header + 3);
      const uint16_t headerSize = LoadLe16(header + 5);
      if (headerSize < kBlockHeaderSize || type == kEndHeaderType) break;
      int64_t dataSize = 0;
      if (type == kFileHeaderType || type == kServiceType) {
        const bool large = (flags & FileLargeSizes) != 0;
        const int fixed = kFileHeaderFixedSize + (large ? kLargeSizesSize : 0);
        if (headerSize < fixed || !ReadAt(archive, position, header, fixed)) break;
        dataSize = LoadLe32(header + 7);
        if (large) dataSize |= static_cast<int64_t>(LoadLe32(header + 32)) << 32;
        const uint8_t version = header[24];
        const uint16_t nameSize = LoadLe16(header + 26);
        if ((flags & FileEncrypted) != 0 && (flags & FileHasSalt) != 0 && version >= kVersion29 &&
            fixed + nameSize + kSaltSize <= headerSize) {
          KeyRequest& request = requests[count];
          if (!ReadAt(archive, position + fixed + nameSize, request.salt, kSaltSize)) break;
          request.newKeyHash = version >= kVersion36;
          // A key still in the cache needs no second derivation.
          if (cache.Find(password, request.salt, request.newKeyHash) == nullptr) count++;
        }
      } else if ((flags & kBlockHasDataSize) != 0) {
        uint8_t size[4];
        if (headerSize < kBlockHeaderSize + 4 ||
            !ReadAt(archive, position + kBlockHeaderSize, size, 4)) {
          break;
        }
        dataSize = LoadLe32(size);
      }
      position += headerSize + dataSize;
    }
    // Stopped by a limit: the next scan starts where this one ended. Stopped
    // by the end of the headers (or damage): this file needs no more scans.
    const bool limited = blocks >= kMaxBlocksScanned || count >= KeyPrefetch::kMaxRequests;
    archive.KeyScanEnd = limited ? position : INT64_MAX;
    archive.KeyScanTally = archive.CloseTally;
    archive.ReportErrors = reportErrors;
  }
  if (count > 0) KeyPrefetch::Instance().Start(password, requests, count);
}

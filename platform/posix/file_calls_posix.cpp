// File access on POSIX. What differs from the Windows build:
// - Paths: '\' is mapped to '/' at this boundary (see posix_path.hpp); names
//   are UTF-8; NtMajorVersion is 10, so wide names are used when present.
// - Sharing modes do not exist: Open's shareWrite is ignored; sequential
//   access is advised with posix_fadvise. Open refuses directories, as the
//   Windows call does without the backup-semantics flag.
// - Create: a new file (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0666 minus the
//   umask) after removing a file or link of that name; never through a link.
// - Attributes: a directory is 0x10, any other file 0x20 (archive); read-only
//   0x01 means "no write permission bit". Setting 0x01 clears all write bits;
//   setting attributes without 0x01 gives back the owner's write bit. Other
//   attribute bits (hidden, system, ...) are ignored.
// - Times: the creation time cannot be set and is ignored; access and
//   modification times are set with nanosecond resolution.
// - CreateDir: a missing parent (ENOENT, ENOTDIR) gives 2, as ERROR_PATH_NOT_FOUND does.
// - FullPathName joins the current directory and resolves "." and ".."; the
//   result uses '\' like every internal path.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/native_calls.hpp"
#include "platform/path_names.hpp"
#include "platform/posix/posix_open.hpp"
#include "platform/posix/posix_path.hpp"
#include "platform/strings.hpp"

// Seeks take 64-bit distances: a narrower off_t would cut them silently.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

constexpr uint64_t kUnixEpochSeconds = 11644473600ull;  // 1601-01-01 to 1970-01-01

timespec FileTimeToTimespec(uint64_t fileTime) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(fileTime / 10000000ull) -
                                  static_cast<int64_t>(kUnixEpochSeconds));
  ts.tv_nsec = static_cast<long>((fileTime % 10000000ull) * 100);
  return ts;
}

void FillTimes(timespec times[2], const uint64_t* access, const uint64_t* modification) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = times[0];
  if (access != nullptr) times[0] = FileTimeToTimespec(*access);
  if (modification != nullptr) times[1] = FileTimeToTimespec(*modification);
}

}  // namespace

uint32_t NativeNtMajorVersion() {
  return 10;
}

int OpenExistingFile(NativeName name, bool update, struct stat* st) {
  char path[kPosixPathSize];
  if (!ToPosixPath(name, path, sizeof(path))) return -1;
  // O_NONBLOCK only for the open itself: a FIFO opens at once instead of
  // waiting for a writer.
  int fd;
  do {
    fd = open(path, (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  // Reading a regular file never blocks, flag or not; the calls are saved
  // for it (they count when thousands of small files are read).
  if (!S_ISREG(st->st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Read-ahead hints only pay beyond the default read-ahead.
  constexpr off_t kReadAheadHintFrom = off_t(256) << 10;
  if (st->st_size >= kReadAheadHintFrom) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

PlatformHandle NativeOpenFile(NativeName name, bool update, bool /*shareWrite*/) {
  struct stat st;
  const int fd = OpenExistingFile(name, update, &st);
  return fd < 0 ? kInvalidHandle : static_cast<PlatformHandle>(fd);
}

PlatformHandle NativeCreateFile(NativeName name) {
  char path[kPosixPathSize];
  if (!ToPosixPath(name, path, sizeof(path))) return kInvalidHandle;
  // A new file every time: whatever stands under the name is removed first
  // (a symbolic link itself, not its target; a hard link loses one name), so
  // the data is never written through a link. Devices, pipes and sockets are
  // opened as they are (without waiting for a reader), so that the caller's
  // device test sees them.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd;
    do {
      fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return static_cast<PlatformHandle>(fd);
    struct stat st;
    if (errno != EEXIST || lstat(path, &st) != 0) return kInvalidHandle;
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return kInvalidHandle;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) ||
        S_ISSOCK(st.st_mode)) {
      fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      return fd < 0 ? kInvalidHandle : static_cast<PlatformHandle>(fd);
    }
    if (unlink(path) != 0) return kInvalidHandle;
  }
  errno = EEXIST;
  return kInvalidHandle;
}

bool NativeCloseFile(PlatformHandle handle) {
  return close(static_cast<int>(handle)) == 0;
}

bool NativeReadFile(PlatformHandle handle, void* buffer, uint32_t size, uint32_t* done) {
  ssize_t n;
  do {
    n = read(static_cast<int>(handle), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *done = 0;
    return false;
  }
  *done = static_cast<uint32_t>(n);
  return true;
}

bool NativeWriteFile(PlatformHandle handle, const void* buffer, uint32_t size, uint32_t* done) {
  // One call as far as the caller is concerned: short writes are continued
  // here, so a failure reports how much was written before it.
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  uint32_t written = 0;
  while (written < size) {
    const ssize_t n = write(static_cast<int>(handle), p + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      *done = written;
      return false;
    }
    written += static_cast<uint32_t>(n);
  }
  *done = written;
  return true;
}

bool NativeSeekFile(PlatformHandle handle, int64_t distance, SeekOrigin origin, int64_t* position) {
  const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                     : origin == SeekOrigin::Current ? SEEK_CUR
                                                     : SEEK_END;
  const off_t result = lseek(static_cast<int>(handle), static_cast<off_t>(distance), whence);
  if (result < 0) return false;
  *position = static_cast<int64_t>(result);
  return true;
}

bool NativeTruncateFile(PlatformHandle handle) {
  const int fd = static_cast<int>(handle);
  const off_t position = lseek(fd, 0, SEEK_CUR);
  return position >= 0 && ftruncate(fd, position) == 0;
}

void NativeSetFileTimes(PlatformHandle handle, const uint64_t* /*creation*/, const uint64_t* access,
                        const uint64_t* modification) {
  timespec times[2];
  FillTimes(times, access, modification);
  futimens(static_cast<int>(handle), times);
}

bool NativeIsDevice(PlatformHandle handle) {
  struct stat st;
  if (fstat(static_cast<int>(handle), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

uint32_t NativeGetAttributes(NativeName name) {
  char path[kPosixPathSize];
  struct stat st;
  if (!ToPosixPath(name, path, sizeof(path)) || stat(path, &st) != 0) return 0xFFFFFFFFu;
  uint32_t attributes = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if ((st.st_mode & 0222) == 0) attributes |= 0x01;
  return attributes;
}

bool NativeSetAttributes(NativeName name, uint32_t attributes) {
  char path[kPosixPathSize];
  struct stat st;
  if (!ToPosixPath(name, path, sizeof(path)) || stat(path, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if ((attributes & 0x01) != 0) {
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= 0200;
  }
  return mode == (st.st_mode & 07777) || chmod(path, mode) == 0;
}

bool NativeDelete(NativeName name) {
  char path[kPosixPathSize];
  return ToPosixPath(name, path, sizeof(path)) && unlink(path) == 0;
}

int NativeCreateDir(NativeName name) {
  char path[kPosixPathSize];
  if (!ToPosixPath(name, path, sizeof(path))) {
    errno = ENAMETOOLONG;
    return 1;
  }
  if (mkdir(path, 0777) == 0) return 0;
  return (errno == ENOENT || errno == ENOTDIR) ? 2 : 1;
}

void NativeSetTimesByName(const char* name, const uint64_t* /*creation*/, const uint64_t* access,
                          const uint64_t* modification) {
  char path[kPosixPathSize];
  if (!ToPosixPath(NativeName{name, nullptr}, path, sizeof(path))) return;
  timespec times[2];
  FillTimes(times, access, modification);
  utimensat(AT_FDCWD, path, times, 0);
}

bool NativeFullPathName(const char* source, char* destination, size_t size) {
  if (size == 0) return false;
  // Build "cwd\source" (or just source when it is absolute) with '\' separators,
  // then resolve "." and ".." components in place.
  char joined[kPosixPathSize];
  joined[0] = 0;
  if (!IsPathSeparator(source[0])) {
    if (getcwd(joined, sizeof(joined)) == nullptr) return false;
    AppendBounded(joined, "/", sizeof(joined));
  }
  if (StringLength(joined) + StringLength(source) + 1 > sizeof(joined)) return false;
  AppendBounded(joined, source, sizeof(joined));
  // Components are copied one by one into out; ".." drops the last one.
  char out[kPosixPathSize];
  size_t length = 0;
  const char* p = joined;
  while (*p != 0) {
    while (IsPathSeparator(*p)) p++;
    const char* start = p;
    while (*p != 0 && !IsPathSeparator(*p)) p++;
    const size_t part = static_cast<size_t>(p - start);
    if (part == 0 || (part == 1 && start[0] == '.')) continue;
    if (part == 2 && start[0] == '.' && start[1] == '.') {
      while (length > 0 && out[length - 1] != '\\') length--;
      if (length > 0) length--;
      continue;
    }
    if (length + 1 + part + 1 > sizeof(out)) return false;
    out[length++] = '\\';
    CopyBytes(out + length, start, part);
    length += part;
  }
  if (length == 0) out[length++] = '\\';
  // A trailing separator of the source is kept, as the Windows call keeps it.
  if (length > 1 && length + 2 <= sizeof(out) && IsPathSeparator(joined[StringLength(joined) - 1]))
    out[length++] = '\\';
  out[length] = 0;
  if (length + 1 > size) return false;
  CopyBounded(destination, out, size);
  return true;
}

// Nodes, permissions and links on POSIX: lstat, readlink, symlink, fchmodat
// without following links, rename.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_node.hpp"
#include "platform/native_calls.hpp"
#include "platform/posix/posix_open.hpp"
#include "platform/posix/posix_path.hpp"
#include "platform/posix/stat_node.hpp"

namespace {

constexpr uint64_t kUnixEpochSeconds = 11644473600ull;

}  // namespace

// Any file type other than regular, directory, link, FIFO, socket or character device ends up as
// BlockDevice; Mode keeps the full st_mode, type bits included.
void NodeFromStat(const struct stat& st, NodeInfo* info) {
  const mode_t type = st.st_mode & S_IFMT;
  info->Kind = type == S_IFREG    ? NodeKind::File
               : type == S_IFDIR  ? NodeKind::Directory
               : type == S_IFLNK  ? NodeKind::Link
               : type == S_IFIFO  ? NodeKind::Fifo
               : type == S_IFSOCK ? NodeKind::Socket
               : type == S_IFCHR  ? NodeKind::CharDevice
                                  : NodeKind::BlockDevice;
  info->Mode = static_cast<uint32_t>(st.st_mode);
  info->Size = static_cast<int64_t>(st.st_size);
  // Converts to 100 ns ticks since 1601: (seconds + epoch offset) * 10^7 + nanoseconds / 100, so
  // tv_sec 0 with tv_nsec 250 gives 116444736000000002.
  info->ModificationTime = (static_cast<uint64_t>(static_cast<int64_t>(st.st_mtim.tv_sec) +
                                                  static_cast<int64_t>(kUnixEpochSeconds)) *
                            10000000ull) +
                           static_cast<uint64_t>(st.st_mtim.tv_nsec / 100);
  info->Device = static_cast<uint64_t>(st.st_dev);
  info->Inode = static_cast<uint64_t>(st.st_ino);
}

namespace {

bool PathOf(const char* name, const WideChar* wideName, char* path) {
  return ToPosixPath(ChooseName(name, wideName), path, kPosixPathSize);
}

}  // namespace

// Uses lstat, so a link is described as itself and not its target; info is reset first, so a
// failed look-up leaves a default NodeInfo.
bool LookUpNode(const char* name, const WideChar* wideName, NodeInfo* info) {
  *info = NodeInfo();
  char path[kPosixPathSize];
  struct stat st;
  if (!PathOf(name, wideName, path) || lstat(path, &st) != 0) return false;
  NodeFromStat(st, info);
  return true;
}

bool LookUpOpenNode(const FileHandle& file, NodeInfo* info) {
  *info = NodeInfo();
  struct stat st;
  if (!file.IsOpen() || fstat(static_cast<int>(file.Handle), &st) != 0) return false;
  NodeFromStat(st, info);
  return true;
}

// Opens read-only through OpenExistingFile, so directories are refused; info is filled from the
// fstat done by that open, with no second look.
bool OpenAndLookUp(FileHandle& file, const char* name, const WideChar* wideName, NodeInfo* info) {
  *info = NodeInfo();
  struct stat st;
  const int fd = OpenExistingFile(ChooseName(name, wideName), false, &st);
  if (fd < 0) return false;
  NodeFromStat(st, info);
  return file.Adopt(static_cast<PlatformHandle>(fd), name, wideName);
}

bool CanListDirectory(const char* name, const WideChar* wideName) {
  char path[kPosixPathSize];
  if (!PathOf(name, wideName, path)) return false;
  DIR* directory = opendir(path);
  if (directory == nullptr) return false;
  // readdir returns null both at the end of the listing and on error, so errno is cleared to tell
  // the two apart: null with errno still 0 counts as readable.
  errno = 0;
  const bool readable = readdir(directory) != nullptr || errno == 0;
  closedir(directory);
  return readable;
}

bool ReadLinkTarget(const char* name, const WideChar* wideName, char* target, size_t size) {
  char path[kPosixPathSize];
  if (size == 0 || !PathOf(name, wideName, path)) return false;
  const ssize_t length = readlink(path, target, size);
  // readlink writes no terminator and cuts the result to fit; a length equal to size may be cut,
  // so one byte must stay free for the NUL (size 8 allows at most 7).
  if (length < 0 || static_cast<size_t>(length) >= size) return false;
  target[length] = 0;
  return true;
}

bool MakeSymbolicLink(const char* name, const WideChar* wideName, const char* target) {
  char path[kPosixPathSize];
  return PathOf(name, wideName, path) && symlink(target, path) == 0;
}

bool SetPermissions(const char* name, const WideChar* wideName, uint32_t mode) {
  char path[kPosixPathSize];
  if (!PathOf(name, wideName, path)) return false;
  struct stat st;
  // A link is refused because fchmodat with flag 0 would follow it and change its target instead.
  if (lstat(path, &st) != 0 || S_ISLNK(st.st_mode)) return false;
  const mode_t wanted = static_cast<mode_t>(mode & kUnixPermissionMask);
  if ((st.st_mode & kUnixPermissionMask) == wanted) return true;  // already so
  return fchmodat(AT_FDCWD, path, wanted, 0) == 0;
}

bool ReplaceByName(const char* from, const WideChar* wideFrom, const char* to,
                   const WideChar* wideTo) {
  char fromPath[kPosixPathSize];
  char toPath[kPosixPathSize];
  // rename replaces an existing entry at the destination; it fails if either name cannot be
  // converted.
  return PathOf(from, wideFrom, fromPath) && PathOf(to, wideTo, toPath) &&
         rename(fromPath, toPath) == 0;
}

// Directory searches on POSIX. A mask whose name part has no wildcards names
// one entry (looked up with stat); otherwise the directory is read and every
// entry whose name matches the name part (MatchWildcard, ignoring case for
// ASCII letters) is returned, "." and ".." included as on Windows. There are
// no 8.3 names (ShortName stays empty); the creation time is the status-change
// time. Exact names are looked up case-sensitively, as the file system does.
//
// Each name is looked at once without following a link (relative to the
// open directory, so that the path is not walked again), and a second time
// through the link only when it is one: the entry's fields describe the
// target, its Node the name itself.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/code_pages.hpp"
#include "platform/file_finder.hpp"
#include "platform/heap.hpp"
#include "platform/native_calls.hpp"
#include "platform/path_names.hpp"
#include "platform/posix/posix_path.hpp"
#include "platform/posix/stat_node.hpp"
#include "platform/strings.hpp"

namespace {

constexpr uint64_t kUnixEpochSeconds = 11644473600ull;

struct PosixSearch {
  DIR* Directory;  // nullptr for a single-name lookup
  bool SingleDone;
  WideChar SearchPath[kMaxPath];  // the mask in UTF-16
  char Pattern[kPosixPathSize];   // the name part of the mask (UTF-8)
};

uint64_t ToFileTime(const timespec& ts) {
  return (static_cast<uint64_t>(static_cast<int64_t>(ts.tv_sec) +
                                static_cast<int64_t>(kUnixEpochSeconds)) *
          10000000ull) +
         static_cast<uint64_t>(ts.tv_nsec / 100);
}

// Looks at name in the directory dirFd (AT_FDCWD: name is a path): st
// describes the target of a link where there is one, node the name itself.
bool LookAt(int dirFd, const char* name, struct stat* st, NodeInfo* node) {
  if (fstatat(dirFd, name, st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  NodeFromStat(*st, node);
  if (S_ISLNK(st->st_mode)) {
    struct stat target;
    if (fstatat(dirFd, name, &target, 0) == 0) *st = target;
  }
  return true;
}

void Fill(PosixSearch* search, const char* foundName, const struct stat& st, const NodeInfo& node,
          FoundEntry* data) {
  // The wide name is the search path with its name part replaced.
  WideChar wideFound[kMaxPath];
  const size_t keep = static_cast<size_t>(NamePartW(search->SearchPath) - search->SearchPath);
  WideCopyBounded(data->WideName, search->SearchPath, keep + 1);
  data->NameTooLong =
      !AnsiToWide(foundName, wideFound, kMaxPath) || keep + WideLength(wideFound) >= kMaxPath;
  WideAppendBounded(data->WideName, wideFound, kMaxPath);
  if (!WideToAnsi(data->WideName, data->Name, kMaxPath)) {
    data->Name[kMaxPath - 1] = 0;
    data->NameTooLong = true;
  }
  data->NameHasBackslash = FindChar(foundName, '\\') != nullptr;
  data->ShortName[0] = 0;
  data->Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  data->Attributes = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if ((st.st_mode & 0222) == 0) data->Attributes |= 0x01;
  data->RawModificationTime = ToFileTime(st.st_mtim);
  data->RawAccessTime = ToFileTime(st.st_atim);
  data->RawCreationTime = ToFileTime(st.st_ctim);
  data->ModificationTime.FromFileTime(data->RawModificationTime);
  data->CreationTime.FromFileTime(data->RawCreationTime);
  data->AccessTime.FromFileTime(data->RawAccessTime);
  if (IsPlainAscii(data->WideName)) data->WideName[0] = 0;
  data->Node = node;
}

bool NextFromDirectory(PosixSearch* search, FoundEntry* data) {
  for (;;) {
    const dirent* entry = readdir(search->Directory);
    if (entry == nullptr) return false;
    if (!MatchWildcard(search->Pattern, entry->d_name)) continue;
    struct stat st;
    NodeInfo node;
    if (!LookAt(dirfd(search->Directory), entry->d_name, &st, &node)) continue;
    Fill(search, entry->d_name, st, node, data);
    return true;
  }
}

}  // namespace

bool NativeFind(const char* mask, const WideChar* wideMask, bool first, intptr_t* handle,
                FoundEntry* data) {
  if (!first) {
    if (*handle == -1) return false;
    PosixSearch* search = reinterpret_cast<PosixSearch*>(*handle);
    if (search->Directory == nullptr) return false;
    return NextFromDirectory(search, data);
  }
  PosixSearch* search = static_cast<PosixSearch*>(AllocateOrStop(sizeof(PosixSearch)));
  search->Directory = nullptr;
  search->SingleDone = false;
  if (wideMask != nullptr && wideMask[0] != 0) {
    WideCopyBounded(search->SearchPath, wideMask, kMaxPath);
  } else if (!AnsiToWide(mask, search->SearchPath, kMaxPath)) {
    search->SearchPath[kMaxPath - 1] = 0;
  }
  char path[kPosixPathSize];
  bool found = false;
  if (ToPosixPath(NativeName{nullptr, search->SearchPath}, path, sizeof(path))) {
    char* name = path;
    for (char* p = path; *p != 0; p++) {
      if (*p == '/') name = p + 1;
    }
    if (*name != 0) {
      CopyBounded(search->Pattern, name, sizeof(search->Pattern));
      if (FindFirstOf(name, "*?") == nullptr) {
        struct stat st;
        NodeInfo node;
        if (LookAt(AT_FDCWD, path, &st, &node)) {
          Fill(search, name, st, node, data);
          found = true;
        }
      } else {
        *name = 0;
        search->Directory = opendir(path[0] != 0 ? path : ".");
        if (search->Directory != nullptr) found = NextFromDirectory(search, data);
      }
    }
  }
  if (!found) {
    NativeFindClose(reinterpret_cast<intptr_t>(search));
    return false;
  }
  *handle = reinterpret_cast<intptr_t>(search);
  return true;
}

void NativeFindClose(intptr_t handle) {
  if (handle == -1) return;
  PosixSearch* search = reinterpret_cast<PosixSearch*>(handle);
  if (search->Directory != nullptr) closedir(search->Directory);
  FreeMemory(search);
}

// What a name on disk is, without following a final symbolic link, and the
// operations of Unix metadata: permission bits, symbolic links, renaming over
// an existing file. The POSIX build has all of them; on Windows a node is a
// file or a directory (links are followed), permissions are not known
// (Mode 0) and links are not made.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_handle.hpp"
#include "platform/text_types.hpp"

// Whether this build can restore Unix metadata (permission bits and links).
#ifdef _WIN32
constexpr bool kHasUnixMetadata = false;
#else
constexpr bool kHasUnixMetadata = true;
#endif

enum class NodeKind : int {
  Missing,
  File,
  Directory,
  Link,
  Fifo,
  Socket,
  CharDevice,
  BlockDevice,
};

struct NodeInfo {
  NodeKind Kind = NodeKind::Missing;
  // Unix mode: the file-type bits and the permission bits (set-user-ID,
  // set-group-ID and sticky included); 0 where the system has none.
  uint32_t Mode = 0;
  int64_t Size = 0;
  uint64_t ModificationTime = 0;  // UTC file time
  // Tells one file from another (device and inode); 0 where unknown.
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

// Unix file-type bits of NodeInfo::Mode and of the attributes of entries made
// on Unix (host system 3).
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixDirectory = 0040000;
constexpr uint32_t kUnixRegular = 0100000;
constexpr uint32_t kUnixLink = 0120000;
constexpr uint32_t kUnixPermissionMask = 07777;
constexpr uint32_t kUnixSetIdBits = 06000;

// The node under the name; a final symbolic link is described itself. False
// (Kind Missing) when there is none.
bool LookUpNode(const char* name, const WideChar* wideName, NodeInfo* info);
// The same for an open file.
bool LookUpOpenNode(const FileHandle& file, NodeInfo* info);
// Opens the file for reading (as FileHandle::Open) and describes what was
// opened (as LookUpOpenNode), in one look at it where the system allows.
// False when it cannot be opened; the file then stays closed.
bool OpenAndLookUp(FileHandle& file, const char* name, const WideChar* wideName, NodeInfo* info);
// Whether the directory's entries can be read.
bool CanListDirectory(const char* name, const WideChar* wideName);
// The target of a symbolic link, terminated, in at most size bytes. False
// when the name is no link or the target does not fit.
bool ReadLinkTarget(const char* name, const WideChar* wideName, char* target, size_t size);
// Makes a symbolic link name -> target (the target is stored as given). False
// when the system has none or the name is taken.
bool MakeSymbolicLink(const char* name, const WideChar* wideName, const char* target);
// Sets the permission bits (kUnixPermissionMask) of a file or directory,
// never through a link. False where the system has none.
bool SetPermissions(const char* name, const WideChar* wideName, uint32_t mode);
// Renames from to to, replacing a file that has that name.
bool ReplaceByName(const char* from, const WideChar* wideFrom, const char* to,
                   const WideChar* wideTo);

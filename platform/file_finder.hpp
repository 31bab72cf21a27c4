// Directory searches, creating directories and whole directory paths, setting
// the times of files and directories by name, and making a path absolute.
// Nothing here reports to the user; results come back as values and the
// platform's last error is left as the platform set it.
#pragma once
#include <cstdint>

#include "platform/file_handle.hpp"
#include "platform/file_node.hpp"
#include "platform/text_types.hpp"

struct FoundEntry {
  // The searched path with its name part replaced by the found name.
  char Name[kMaxPath] = {};
  // The same in UTF-16; empty when the full name is plain printable ASCII.
  WideChar WideName[kMaxPath] = {};
  int64_t Size = 0;
  uint32_t Attributes = 0;
  bool IsDir = false;
  TimeStamp ModificationTime;
  TimeStamp CreationTime;
  TimeStamp AccessTime;
  // The 8.3 alternative name, empty when there is none.
  char ShortName[kMaxPath] = {};
  // The times exactly as the platform gave them (UTC file times).
  uint64_t RawCreationTime = 0;
  uint64_t RawAccessTime = 0;
  uint64_t RawModificationTime = 0;
  // The found name did not fit the 1023 characters of Name and WideName,
  // which then hold no usable name (set by the POSIX build, whose names may
  // be longer).
  bool NameTooLong = false;
  // The found name holds a '\', which paths here take for a separator, so
  // Name and WideName address another file (set by the POSIX build, whose
  // names may hold one).
  bool NameHasBackslash = false;
#ifndef _WIN32
  // The found name itself, a final symbolic link not followed (as
  // LookUpNode gives it), from the same look as the fields above; Kind
  // Missing when the search could not tell.
  NodeInfo Node;
#endif
};

class FileFinder {
 public:
  FileFinder() = default;
  ~FileFinder();
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  void SetMask(const char* mask);
  // True when one more entry was found; "." and ".." are never returned.
  bool Next(FoundEntry* data);

  char Mask[kMaxPath] = {};
  WideChar WideMask[kMaxPath] = {};
  bool FirstCall = true;
  intptr_t SearchHandle = -1;
};

// True when exactly that file or directory exists (names with wildcards: false).
bool LookUpEntry(const char* name, const WideChar* wideName, FoundEntry* data);

enum CreateDirResult : int { CreateDirDone = 0, CreateDirFailed = 1, CreateDirParentMissing = 2 };
// 0 created; 2 a directory above it is missing; 1 other failure (also "exists").
int CreateDir(const char* name, const WideChar* wideName, uint32_t attributes);
// Creates every directory of the path ('\' splits it). True when every
// creation it tried succeeded (an existing prefix counts as a failure).
bool MakePath(const char* name, const WideChar* wideName, bool lastIsFile);
void SetTimesByName(const char* name, const TimeStamp* modification, const TimeStamp* creation,
                    const TimeStamp* access);
// The absolute form of source into destination (1024 bytes); source itself on failure.
void FullPathName(const char* source, char* destination);

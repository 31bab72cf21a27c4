// The Delete command: removing the files and folders that match a mask in the
// current folder (the destination), before extraction.
#pragma once

// The operations that need the shell or the system's restart list.
class DeleteOperations {
 public:
  virtual ~DeleteOperations() = default;
  // Deletes a folder with all its contents: silently, without confirmation,
  // not to the recycle bin.
  virtual void DeleteTree(const char* folder) = 0;
  virtual bool Rename(const char* from, const char* to) = 0;
  // Marks a file for deletion when the system next starts.
  virtual void DeleteAtRestart(const char* path) = 0;
};

// For every entry matching mask (relative to the current folder, whose path is
// currentFolder): clears its attributes; deletes a folder as a tree (not on
// NT 4.0); then, when the entry is still there and cannot be deleted as a
// file, renames it to the first free "<name>.<n>.tmp" and, on NT systems,
// marks that name for deletion at the next start. In the root of a drive or
// share a mask with wildcards stops at the first matching folder, leaving it
// and everything after it alone.
void DeleteByMask(const char* currentFolder, const char* mask, DeleteOperations& operations);

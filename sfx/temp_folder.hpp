// The temporary folder of a run in temporary mode: removed at the end, and
// only ever a folder whose name the run itself made ("ZofSFX" and a number).
#pragma once
#include <cstddef>

// The start of every temporary folder's name.
extern const char kTempFolderNamePrefix[];

// True when the name part of folder begins with kTempFolderNamePrefix (ignoring
// case).
bool IsTempFolderName(const char* folder);

// What removing the folder needs from the system.
class TempFolderOperations {
 public:
  virtual ~TempFolderOperations() = default;
  virtual void CurrentFolder(char* buffer, size_t size) = 0;
  virtual void SetCurrentFolder(const char* folder) = 0;
  // Deletes the folder (an absolute path) with everything in it, silently.
  virtual void DeleteTree(const char* folder) = 0;
  virtual bool Exists(const char* folder) = 0;
  virtual void Pause(int milliseconds) = 0;
};
// The system's operations (the module's on Win32; none elsewhere).
TempFolderOperations& DefaultTempFolderOperations();

// Removes the current folder (the destination, in temporary mode the temporary
// folder) unless the user declined temporary mode or its name is not one of
// ours; the current folder moves to its parent first. A folder that is still
// there afterwards is deleted again, for about 2 s at most.
void DeleteTempFolderWith(TempFolderOperations& operations, bool declined);
// The above with the system's operations, only when Options.UseTempFolder is
// set.
void DeleteTempFolder();

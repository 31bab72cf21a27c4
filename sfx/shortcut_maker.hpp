// Shortcuts from the six fields of a Shortcut value: which special folder,
// the target and its arguments, the link file's path and name. The system side
// (the shell's folders and link object) is behind ShortcutMaker, so that the
// same steps run against a test's substitute.
#pragma once
#include <cstddef>

#include "platform/text_types.hpp"
#include "sfx/script_host.hpp"

// Special folders by their shell numbers.
enum ShortcutFolder : int {
  ShortcutFolderPrograms = 2,
  ShortcutFolderStartup = 7,
  ShortcutFolderStartMenu = 11,
  ShortcutFolderDesktop = 16,
};

class ShortcutMaker {
 public:
  virtual ~ShortcutMaker() = default;
  virtual bool FileExists(const char* name) = 0;
  // The absolute form of name into path (kMaxPath bytes).
  virtual void FullPathName(const char* name, char* path) = 0;
  // The folder's path into path (kMaxPath bytes); false when it is unknown.
  virtual bool SpecialFolderPath(int kind, char* path) = 0;
  // Creates the missing folders above the link file.
  virtual void MakeFolders(const char* linkPath) = 0;
  // Saves one link file; description, arguments and iconFile may be nullptr.
  virtual bool CreateShellLink(const char* target, const char* linkPath, const char* description,
                               const char* arguments, const char* iconFile) = 0;
  // Tells the shell that the folder's contents changed.
  virtual void NotifyFolderChanged(const char* folder) = 0;
};

// The special folder of field 1: 'P' programs, 'S' start menu, 'T' start-up,
// anything else (an empty field too) the desktop; by the first character,
// ignoring case.
int ShortcutFolderKind(const char* field);
// Target and arguments of field 2 (kMaxPath bytes each). A quoted target ends
// at its closing quote and the rest is the arguments. Otherwise, when the whole
// field names no existing file, the longest part before a blank or a '/' that
// names one is the target: the arguments are what follows the blank (further
// blanks skipped) or the '/' with what follows it.
void SplitShortcutTarget(const char* field, ShortcutMaker& maker, char* target, char* arguments);
// The link file's path (kMaxPath bytes) below folder and subfolder, named
// after the name part of linkName (or of targetField when linkName is empty)
// with ".lnk" added unless it ends in it; linkFolder (kMaxPath bytes) gets the
// folder that holds it. Double quotes, which no file name can hold, are left
// out of the name. False when the path does not fit.
bool ShortcutLinkPath(const char* folder, const char* subfolder, const char* linkName,
                      const char* targetField, char* linkPath, char* linkFolder);

// The whole Shortcut command. Nothing is reported: a link that cannot be
// made is silently missing.
void CreateShortcutWith(ShortcutMaker& maker, const char* const fields[kShortcutFieldCount]);

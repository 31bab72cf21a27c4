// What the prompt questions need from the windowing system: the five dialogs,
// each run modally and reduced to its answer, and the user's formats for sizes,
// dates and times. The module implements it with its dialog templates
// (sfx/win32/prompts_win32.cpp), native tests with a scripted substitute. The
// decisions around the dialogs (remembered answers, rename limits, the owner,
// the password kept for the run) live in sfx/prompts.cpp.
#pragma once
#include <cstddef>

#include "platform/file_handle.hpp"
#include "platform/text_types.hpp"

// The buttons of the replace question.
enum class ReplaceAnswer : int { Yes, YesToAll, No, NoToAll, Rename, Cancel };

// What the replace question shows; empty texts leave their fields empty.
struct ReplaceTexts {
  // The name with '/' turned into '\'; the icon of the existing file is taken
  // from it.
  char Name[kMaxPath];
  char ExistingSize[64];
  char ExistingTime[256];
  char ArchivedSize[64];
  char ArchivedTime[256];
};

class PromptWindows {
 public:
  virtual ~PromptWindows() = default;

  // True when window exists and is shown on screen.
  virtual bool IsWindowShown(void* window) = 0;
  // The first character of the user's thousands separator (',' when the
  // locale gives none).
  virtual char ThousandsSeparator() = 0;
  // A local time as the user's short date and as the user's time without
  // seconds (cut to size - 1).
  virtual void FormatDate(const TimeStamp& time, char* buffer, size_t size) = 0;
  virtual void FormatTime(const TimeStamp& time, char* buffer, size_t size) = 0;

  // "REPLACEFILEDLG" owned by owner (nullptr: none). The close box and Esc
  // answer Cancel.
  virtual ReplaceAnswer AskReplace(void* owner, const ReplaceTexts& texts) = 0;
  // "RENAMEDLG" showing name; OK copies the new name into typed (typedSize
  // bytes, always terminated) and gives true, Cancel false.
  virtual bool AskRename(void* owner, const char* name, char* typed, size_t typedSize) = 0;
  // "GETPASSWORD1" showing name; OK copies the typed password into typed and
  // gives true (also for an empty one), Cancel false.
  virtual bool AskPassword(void* owner, const char* name, char* typed, size_t typedSize) = 0;
  // "ASKNEXTVOL" showing name, whose Browse button picks a file; OK copies the
  // name field into typed and gives true, Cancel false.
  virtual bool AskNextVolume(void* owner, const char* name, char* typed, size_t typedSize) = 0;
  // "LICENSEDLG": opening runs LicenseDialogOpening (sfx/prompts.hpp) and shows
  // its text; true for Accept (or no text), false for Decline, close box, Esc.
  virtual bool AskLicense(void* owner) = 0;
};

// The process-wide prompt windows: the installed ones, else the default.
PromptWindows& CurrentPromptWindows();
// Installs prompt windows (nullptr restores the default). Returns the
// previously installed ones (nullptr when none were).
PromptWindows* SetPromptWindows(PromptWindows* windows);
// The module's dialogs on Win32; elsewhere windows that answer every question
// with Cancel (the licence is accepted).
PromptWindows& DefaultPromptWindows();

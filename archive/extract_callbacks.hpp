// The user-facing side of an extraction: the questions it asks and the news it
// gives. The module answers them with its dialogs, zof with the terminal, tests
// with a script. One object is installed for the process (the work runs on one
// thread); the extraction run, the data pipe, the archive reader's password
// prompt and the volume switch all reach the user through it.
//
// Every operation has a plain default, so an implementation overrides only
// what it shows: the defaults log the progress lines and answer every question
// with "no" (keep existing files, no password, no next volume).
#pragma once
#include <cstddef>
#include <cstdint>

// Kinds of AskPassword.
constexpr int kPasswordForFile = 1;     // a file's data is encrypted
constexpr int kPasswordForHeaders = 2;  // the archive's headers are encrypted

// The logging behind the default OnFileStart and OnVolumeStart.
bool LogFileStart(const char* name, bool skipped);
void LogVolumeStart(const char* path);

// Every member is defined here, in the class: the interface has no key
// function, so code built with and without RTTI can both derive from it.
class ExtractCallbacks {
 public:
  virtual ~ExtractCallbacks() = default;

  // An entry is about to be extracted (or, when skipped, decoded without output
  // to keep a solid stream). Logs "Extracting %s" / "Skipping %s" and returns
  // false once the user has cancelled.
  virtual bool OnFileStart(const char* name, bool skipped) { return LogFileStart(name, skipped); }

  // Byte counts of the archive; done may exceed total.
  virtual void SetProgress(int64_t total, int64_t done) {
    (void)total;
    (void)done;
  }

  // An output exists. name (a buffer of nameSize bytes) holds the output name
  // and may be edited for a rename. Answers 'Y' replace, 'N' keep, 'R' use the
  // edited name, 'C' cancel the run. newDosTime is the entry's MS-DOS time,
  // newSize its unpacked size.
  virtual char AskOverwrite(char* name, size_t nameSize, uint32_t newDosTime, int64_t newSize) {
    (void)name;
    (void)nameSize;
    (void)newDosTime;
    (void)newSize;
    return 'N';
  }

  // Fills buffer (capacity size, always terminated) with a password; true when
  // one was given. name is the file or archive the password is for.
  virtual bool AskPassword(int kind, const char* name, char* buffer, size_t size) {
    (void)kind;
    (void)name;
    if (size > 0) buffer[0] = 0;
    return false;
  }

  // The next volume cannot be found under name (a buffer of nameSize bytes).
  // True when the user gave a name to try (written into name).
  virtual bool AskNextVolume(char* name, size_t nameSize) {
    (void)name;
    (void)nameSize;
    return false;
  }

  // Reading goes on in the volume of this path ("Extracting from %s").
  virtual void OnVolumeStart(const char* path) { LogVolumeStart(path); }
};

// The process-wide callbacks; never null (a default object until one is set).
ExtractCallbacks& CurrentCallbacks();
// Installs callbacks (nullptr restores the defaults). Returns the previous ones.
ExtractCallbacks* SetCallbacks(ExtractCallbacks* callbacks);

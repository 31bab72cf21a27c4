// The extraction callbacks of zof: questions on the terminal, a progress line
// on stderr when it is a terminal.
#pragma once
#include <cstdio>
#include <string>

#include "archive/extract_callbacks.hpp"

class EntryMasks;

enum class ReplaceMode { Ask, ReplaceAll, KeepAll };

// What a run went through: the entries started (an entry split over volumes
// once) and the errors, counted once for each entry (or stretch before the
// first one) that reported any.
struct RunTally {
  uint64_t Entries = 0;
  uint64_t Errors = 0;
};

class ConsoleCallbacks : public ExtractCallbacks {
 public:
  // in: where answers are read from (stdin in zof, a file in tests).
  ConsoleCallbacks(ReplaceMode mode, std::string password, FILE* in = stdin, FILE* out = stderr);
  ~ConsoleCallbacks() override;

  bool OnFileStart(const char* name, bool skipped) override;
  void SetProgress(int64_t total, int64_t done) override;
  char AskOverwrite(char* name, size_t nameSize, uint32_t newDosTime, int64_t newSize) override;
  bool AskPassword(int kind, const char* name, char* buffer, size_t size) override;
  bool AskNextVolume(char* name, size_t nameSize) override;
  // The default's line. Defined here, so that this file does not take its own
  // copy of the inline default (the i686 libraries hold it as a link-time
  // optimised object, and two copies in two forms do not link).
  void OnVolumeStart(const char* path) override;

  // Removes a pending progress line.
  void EndProgress();
  // zof t: entries are tested, not extracted.
  void SetTesting(bool testing) { testing_ = testing; }
  // -q: no progress line.
  void SetQuiet(bool quiet) { showProgress_ = showProgress_ && !quiet; }
  // The masks of the command line: each entry started is matched against
  // all of them, so that the ones that selected nothing can be named.
  void SetMasks(EntryMasks* masks) { masks_ = masks; }
  // The counts once the run is over.
  RunTally Tally();

 private:
  bool ReadLine(std::string& line);
  // Counts the errors reported since the last call.
  void CountErrors();

  ReplaceMode mode_;
  std::string password_;
  FILE* in_;
  FILE* out_;
  bool showProgress_;
  int lastPercent_ = -1;
  bool progressShown_ = false;
  bool testing_ = false;
  EntryMasks* masks_ = nullptr;
  RunTally tally_;
  std::string lastEntry_;
  int errorLinesSeen_;
};

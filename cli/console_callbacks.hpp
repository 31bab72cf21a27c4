// The extraction callbacks of zof: questions on the terminal, a progress line
// on stderr when it is a terminal.
#pragma once
#include <cstdio>
#include <string>

#include "archive/extract_callbacks.hpp"

enum class ReplaceMode { Ask, ReplaceAll, KeepAll };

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

 private:
  bool ReadLine(std::string& line);

  ReplaceMode mode_;
  std::string password_;
  FILE* in_;
  FILE* out_;
  bool showProgress_;
  int lastPercent_ = -1;
  bool progressShown_ = false;
  bool testing_ = false;
};

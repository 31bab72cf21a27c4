// The progress line of zof a on a terminal: the share of the bytes packed,
// the rate, the time left and the entry being packed, redrawn in place on
// stderr at most five times a second. Off when stderr is not a terminal.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

class ProgressLine {
 public:
  // totalBytes: the data of every entry to pack.
  ProgressLine(bool enabled, uint64_t totalBytes);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The entry now packed; shown at once.
  void StartEntry(const std::string& name);
  // Bytes packed since the last call (the packer's count).
  void Add(uint64_t bytes) {
    done_ += bytes;
    if (enabled_) MaybeDraw();
  }
  // Everything up to the end of the current entry is done (also when it was
  // not packed or changed size on the way).
  void EndEntry(uint64_t doneThroughEntry) { done_ = doneThroughEntry; }
  // Removes the line (before other output).
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  void MaybeDraw();
  void Draw();

  bool enabled_;
  uint64_t total_;
  uint64_t done_ = 0;
  std::string name_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  size_t shownWidth_ = 0;  // characters of the line on screen; 0: none
};

// "1.5 MB", "230 kB", "17 B": a byte count for people (decimal units).
std::string ByteCountText(double bytes);

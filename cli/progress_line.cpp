// The progress line of zof a.
#include "cli/progress_line.hpp"

#include <cstdio>

#include "cli/cli_text.hpp"

namespace {

// MaybeDraw redraws at most once in this interval; StartEntry draws at once.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr size_t kLineWidth = 79;  // fits a terminal of 80 columns

// Rounds to whole seconds: 125.4 gives "2:05" and 3725 gives "1:02:05". Hours appear only from
// 3600 seconds on.
std::string DurationText(double seconds) {
  const unsigned long total = static_cast<unsigned long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof(text), "%lu:%02lu:%02lu", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof(text), "%lu:%02lu", total / 60, total % 60);
  }
  return text;
}

}  // namespace

// Divides by 1000 up to TB and keeps one decimal below 100 in any unit above bytes. For example,
// 1536 gives "1.5 kB", 250000 gives "250 kB" and 999 gives "999 B".
std::string ByteCountText(double bytes) {
  static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB"};
  size_t unit = 0;
  while (bytes >= 1000 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
    bytes /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), unit == 0 || bytes >= 100 ? "%.0f %s" : "%.1f %s", bytes,
                kUnits[unit]);
  return text;
}

ProgressLine::ProgressLine(bool enabled, uint64_t totalBytes)
    : enabled_(enabled), total_(totalBytes), start_(Clock::now()), lastDraw_(start_) {}

void ProgressLine::StartEntry(const std::string& name) {
  name_ = name;
  if (enabled_) Draw();
}

void ProgressLine::MaybeDraw() {
  const Clock::time_point now = Clock::now();
  if (now - lastDraw_ < kRedrawEvery) return;
  Draw();
}

void ProgressLine::Draw() {
  lastDraw_ = Clock::now();
  // done is capped at total_, so the percentage never exceeds 100. A zero total shows 100% and
  // skips the division.
  const uint64_t done = done_ < total_ ? done_ : total_;
  const unsigned percent = total_ == 0 ? 100u : static_cast<unsigned>(done * 100 / total_);
  // The percentage is padded to three characters so the rest of the line does not shift.
  std::string line = (percent < 10    ? "  "
                      : percent < 100 ? " "
                                      : "") +
                     std::to_string(percent) + "%";
  // The rate once there is something to measure, and the time left from it.
  const double seconds = std::chrono::duration<double>(lastDraw_ - start_).count();
  // Waiting for one second and some progress keeps the rate from being a division by zero or a
  // burst of early reads.
  if (seconds >= 1 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    line += "  " + ByteCountText(rate) + "/s  " +
            DurationText(static_cast<double>(total_ - done) / rate) + " left";
  }
  line += "  ";
  std::string shown = Printable(ShownName(name_));
  // A name too long for the line keeps its end behind "...". The start index moves past UTF-8
  // continuation bytes (10xxxxxx) so that no character is cut in half. With 3 or fewer columns of
  // room, the name is dropped.
  const size_t room = kLineWidth > line.size() ? kLineWidth - line.size() : 0;
  if (shown.size() > room) {
    size_t from = shown.size() - (room > 3 ? room - 3 : 0);
    while (from < shown.size() && (static_cast<uint8_t>(shown[from]) & 0xC0) == 0x80) ++from;
    shown = room > 3 ? "..." + shown.substr(from) : std::string();
  }
  line += shown;
  const size_t width = line.size();
  // Spaces cover whatever a longer previous line left on the terminal, since \r only returns the
  // cursor.
  if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  shownWidth_ = width;
}

// Overwrites the drawn width with spaces and returns to column 0. Nothing is written if nothing
// was drawn.
void ProgressLine::Clear() {
  if (shownWidth_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(shownWidth_), "");
  std::fflush(stderr);
  shownWidth_ = 0;
}

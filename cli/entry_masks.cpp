// Masks of the zof commands that read archives.
#include "cli/entry_masks.hpp"

#include <cstdio>

#include "cli/cli_text.hpp"
#include "platform/path_names.hpp"

namespace {

std::string WithSlashes(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string WithBackslashes(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

}  // namespace

// Masks of kMaxPath - 1 characters or more are refused; each stored mask gets a matched_ flag at
// the same index, starting false.
bool EntryMasks::Add(const std::string& mask) {
  if (mask.size() >= kMaxPath - 1) return false;
  masks_.push_back(WithBackslashes(mask));
  matched_.push_back(false);
  return true;
}

bool EntryMasks::Match(const std::string& name) {
  const std::string archived = WithBackslashes(name);
  // A name too long for a path matches no mask and marks none.
  if (archived.size() >= kMaxPath) return false;
  bool any = false;
  // Every mask is tried, not only up to the first hit, so that ReportUnmatched later names just
  // those that selected nothing.
  for (size_t i = 0; i < masks_.size(); ++i) {
    if (kMasksMatchCase ? MatchPathMaskCase(masks_[i].c_str(), archived.c_str())
                        : MatchPathMask(masks_[i].c_str(), archived.c_str())) {
      matched_[i] = true;
      any = true;
    }
  }
  return any;
}

bool EntryMasks::ReportUnmatched(const char* prefix) const {
  bool any = false;
  for (size_t i = 0; i < masks_.size(); ++i) {
    if (matched_[i]) continue;
    std::fprintf(stderr, "%s: %s: no entry of the archive matches\n", prefix,
                 Printable(ShownName(masks_[i])).c_str());
    any = true;
  }
  return any;
}

ExclusionMasks::ExclusionMasks(const std::vector<std::string>& masks) {
  for (const std::string& mask : masks) {
    std::string text = WithSlashes(mask);
    while (text.size() > 1 && text.back() == '/') text.pop_back();  // "build/" is "build"
    masks_.push_back(text);
  }
}

bool ExclusionMasks::Excludes(const std::string& name) const {
  if (masks_.empty()) return false;
  const std::string path = WithSlashes(name);
  // Tries the whole path first, then each tail after a '/'. For "src/gen/a.o" that is
  // "src/gen/a.o", "gen/a.o" and "a.o", so "*.o" and "gen/a.o" both exclude it; the first mask
  // that matches any tail ends the search.
  for (size_t start = 0; start < path.size();) {
    const char* tail = path.c_str() + start;
    for (const std::string& mask : masks_) {
      if (kMasksMatchCase ? MatchWildcardCase(mask.c_str(), tail)
                          : MatchWildcard(mask.c_str(), tail)) {
        return true;
      }
    }
    const size_t slash = path.find('/', start);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return false;
}

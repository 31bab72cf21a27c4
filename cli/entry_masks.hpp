// The masks typed after the archive of zof l, t and x: which entries they
// select (the extraction's own rules: a folder selects what is below it,
// '*' and '?' as wildcards), with case on POSIX and without on Windows, and
// which of them selected nothing, for the message at the end.
#pragma once
#include <string>
#include <vector>

// Whether masks and names compare with case on this system.
#ifdef _WIN32
constexpr bool kMasksMatchCase = false;
#else
constexpr bool kMasksMatchCase = true;
#endif

class EntryMasks {
 public:
  // False when the mask does not fit a path. '/' may stand for '\'.
  bool Add(const std::string& mask);
  bool Empty() const { return masks_.empty(); }
  const std::vector<std::string>& Masks() const { return masks_; }
  // Whether a mask selects the archived name (either separator), noting
  // every mask that does.
  bool Match(const std::string& name);
  // Says on stderr, after prefix, which masks selected nothing; true when any.
  bool ReportUnmatched(const char* prefix) const;

 private:
  std::vector<std::string> masks_;  // with '\' between folders, as archived
  std::vector<bool> matched_;
};

// The -x masks of zof a, as users of tar's --exclude expect: a mask leaves
// out a file or folder (with everything below it) when it matches the whole
// name, as given on the command line or as stored, or any tail of it after a
// '/'; so "*.o" and "build" match at every depth, "src/gen" only there. '*'
// matches '/' too.
class ExclusionMasks {
 public:
  explicit ExclusionMasks(const std::vector<std::string>& masks);
  bool Empty() const { return masks_.empty(); }
  // name: with '/' (or '\') between folders.
  bool Excludes(const std::string& name) const;

 private:
  std::vector<std::string> masks_;  // with '/' between folders
};

// The name that a file call of Windows is given. On NT-family systems every
// name goes to the wide call (a narrow one converted from the ANSI code page,
// as the narrow calls do themselves), and a path that reaches
// kShortPathLimit characters, as given or made absolute, in its
// extended-length form: the system's own processing would refuse it beyond
// 260 characters. Other systems take the narrow name.
#pragma once
#include <cstdint>

#include "platform/native_calls.hpp"
#include "platform/path_names.hpp"

class SystemPath {
 public:
  explicit SystemPath(NativeName name);
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;

  // The name for the wide call, or nullptr when the narrow call takes Narrow().
  const wchar_t* Wide() const { return wide_; }
  const char* Narrow() const { return narrow_; }

 private:
  const wchar_t* wide_ = nullptr;
  const char* narrow_ = "";
  WideChar extended_[kExtendedPathSize];
};

// MoveFileEx over two names.
bool MoveByName(NativeName from, NativeName to, uint32_t flags);

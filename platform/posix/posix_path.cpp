/*
 * Writes an internal name into a caller buffer as a POSIX path: the wide form is used when
 * present, otherwise the narrow one, with a null narrow name taken as empty, and then every '\'
 * becomes '/'.
 */
#include "platform/posix/posix_path.hpp"

#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

bool ToPosixPath(NativeName name, char* path, size_t size) {
  if (size == 0) return false;
  if (name.Wide != nullptr) {
    if (!WideToAnsi(name.Wide, path, size)) return false;
  } else {
    const char* narrow = name.Narrow != nullptr ? name.Narrow : "";
    if (StringLength(narrow) >= size) return false;
    CopyBounded(path, narrow, size);
  }
  for (char* p = path; *p != 0; p++) {
    if (*p == '\\') *p = '/';
  }
  return true;
}

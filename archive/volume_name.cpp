// MakeNextVolumeName: both naming schemes of volume files.
#include "archive/volume_name.hpp"

#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"

namespace {

constexpr char kDefaultExtension[] = "zof";

// Increments the extension text (after the '.'): name.z09 -> name.z10; a carry
// out of the first character turns it into 'A'.
void IncrementExtension(char* extension) {
  char* p = extension + StringLength(extension) - 1;
  for (;; --p) {
    if (*p != '9') {
      ++*p;
      return;
    }
    *p = '0';
    if (p == extension) {
      *p = 'A';
      return;
    }
  }
}

// The digit the numbered scheme counts up, or nullptr when the name has none.
char* FindVolumeDigit(char* name) {
  char* digit = nullptr;
  for (char* p = name; *p != 0; ++p) {
    if (IsDigit(*p)) digit = p;
  }
  if (digit == nullptr) return nullptr;
  char* runStart = digit;
  while (runStart > name && IsDigit(runStart[-1])) --runStart;
  const char* firstDot = FindChar(NamePart(name), '.');
  for (char* p = runStart - 1; p >= name && *p != '.'; --p) {
    if (IsDigit(*p)) {
      if (firstDot != nullptr && p > firstDot) digit = p;
      break;
    }
  }
  return digit;
}

void IncrementNumber(char* name, char* digit) {
  for (char* p = digit;; --p) {
    if (*p != '9') {
      ++*p;
      return;
    }
    *p = '0';
    if (p == name || !IsDigit(p[-1])) {
      // The run overflowed: insert a '1' in front of it.
      size_t length = StringLength(name);
      if (length + 1 >= kMaxPath) return;
      MoveBytes(p + 1, p, length - static_cast<size_t>(p - name) + 1);
      *p = '1';
      return;
    }
  }
}

}  // namespace

const char* FindVolumeDigit(const char* name) {
  return FindVolumeDigit(const_cast<char*>(name));
}

void MakeNextVolumeName(char* name, bool extensionStyle) {
  char* dot = const_cast<char*>(ExtensionPart(name));
  if (dot == nullptr) {
    AppendBounded(name, ".", kMaxPath);
    AppendBounded(name, kDefaultExtension, kMaxPath);
    dot = const_cast<char*>(ExtensionPart(name));
    if (dot == nullptr) return;  // no room in the buffer
  }
  char* extension = dot + 1;
  if (*extension == 0 || CompareNoCase(extension, "exe") == 0 ||
      CompareNoCase(extension, "sfx") == 0) {
    CopyBounded(extension, kDefaultExtension, kMaxPath - static_cast<size_t>(extension - name));
  }

  if (extensionStyle) {
    if (extension[0] != 0 && IsDigit(extension[1]) && IsDigit(extension[2])) {
      IncrementExtension(extension);
    } else if (extension[0] != 0) {
      CopyBounded(extension + 1, "00", kMaxPath - static_cast<size_t>(extension + 1 - name));
    }
    return;
  }
  char* digit = FindVolumeDigit(name);
  if (digit != nullptr) IncrementNumber(name, digit);
}

// The steps of a Shortcut command from the six fields to the link file.
#include "sfx/shortcut_maker.hpp"

#include "platform/code_pages.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "platform/text_types.hpp"

namespace {

// Appends text; false (destination unchanged) when it does not fit.
bool AppendFitting(char* destination, const char* text, size_t size) {
  size_t length = StringLength(destination);
  size_t more = StringLength(text);
  // The sum must stay below size to leave room for the terminator: with size 8, 3 plus 4
  // characters fit but 3 plus 5 do not.
  if (length + more >= size) return false;
  // Copying more + 1 bytes brings the terminator along.
  CopyBytes(destination + length, text, more + 1);
  return true;
}

// Appends a '\' unless the path is empty or ends in one.
bool EndWithSeparator(char* path, size_t size) {
  // An empty path stays empty, so nothing is put in front of what follows.
  if (path[0] == 0 || *LastCharOf(path) == '\\') return true;
  return AppendFitting(path, "\\", size);
}

const char* FieldOrNull(const char* field) {
  // Empty fields become nullptr, the form CreateShellLink takes for an absent value.
  return field != nullptr && field[0] != 0 ? field : nullptr;
}

}  // namespace

int ShortcutFolderKind(const char* field) {
  // A null field gives 0, which falls to the desktop.
  switch (field != nullptr ? UpperOemChar(static_cast<unsigned char>(field[0])) : 0) {
    case 'P':
      return ShortcutFolderPrograms;
    case 'S':
      return ShortcutFolderStartMenu;
    case 'T':
      return ShortcutFolderStartup;
    default:
      return ShortcutFolderDesktop;
  }
}

void SplitShortcutTarget(const char* field, ShortcutMaker& maker, char* target, char* arguments) {
  // Cleared first, so every early return leaves no arguments.
  arguments[0] = 0;
  if (field[0] == '"') {
    CopyBounded(target, field + 1, kMaxPath);
    if (target[0] == 0) return;
    char* closing = StepChar(target);
    while (*closing != 0 && *closing != '"') closing = StepChar(closing);
    // Without a closing quote, the whole rest after the opening quote is the target.
    if (*closing == 0) return;
    CopyBounded(arguments, closing + 1, kMaxPath);
    *closing = 0;
    return;
  }
  CopyBounded(target, field, kMaxPath);
  if (maker.FileExists(target)) return;
  char* cut = nullptr;
  // Every blank or '/' is tried, and a later existing prefix overwrites an earlier one: with only
  // C:\My App\run.exe existing, C:\My App\run.exe -q gives that target and the arguments -q.
  for (char* p = target; *p != 0; p = StepChar(p)) {
    if (*p != ' ' && *p != '/') continue;
    char separator = *p;
    *p = 0;
    bool exists = maker.FileExists(target);
    *p = separator;
    if (!exists) continue;
    cut = p;
    const char* rest = p;
    // After a '/', the arguments keep the '/' itself.
    if (separator == ' ') {
      while (*rest == ' ') rest++;
    }
    CopyBounded(arguments, rest, kMaxPath);
  }
  // The cut is made only after the loop, so each test sees a prefix of the unchanged field.
  if (cut != nullptr) *cut = 0;
}

bool ShortcutLinkPath(const char* folder, const char* subfolder, const char* linkName,
                      const char* targetField, char* linkPath, char* linkFolder) {
  linkPath[0] = 0;
  linkFolder[0] = 0;
  CopyBounded(linkPath, folder, kMaxPath);
  // A folder too long for the buffer fails instead of being cut.
  if (StringLength(folder) >= kMaxPath || !EndWithSeparator(linkPath, kMaxPath)) return false;
  if (subfolder != nullptr && subfolder[0] != 0) {
    if (!AppendFitting(linkPath, subfolder, kMaxPath) || !EndWithSeparator(linkPath, kMaxPath)) {
      return false;
    }
  }
  CopyBounded(linkFolder, linkPath, kMaxPath);

  const char* name = NamePart(linkName != nullptr && linkName[0] != 0 ? linkName : targetField);
  size_t length = StringLength(linkPath);
  for (const char* p = name; *p != 0;) {
    const char* next = StepChar(p);
    if (*p != '"') {
      // A whole character plus the terminator must fit.
      if (length + static_cast<size_t>(next - p) >= kMaxPath) return false;
      while (p < next) linkPath[length++] = *p++;
    }
    p = next;
  }
  linkPath[length] = 0;
  if (!ExtensionIs(linkPath, "lnk") && !AppendFitting(linkPath, ".lnk", kMaxPath)) return false;
  return true;
}

void CreateShortcutWith(ShortcutMaker& maker, const char* const fields[kShortcutFieldCount]) {
  char target[kMaxPath];
  char arguments[kMaxPath];
  SplitShortcutTarget(fields[1], maker, target, arguments);
  char fullTarget[kMaxPath];
  maker.FullPathName(target, fullTarget);

  char folder[kMaxPath];
  // An unknown special folder means no shortcut.
  if (!maker.SpecialFolderPath(ShortcutFolderKind(fields[0]), folder)) return;
  char linkPath[kMaxPath];
  char linkFolder[kMaxPath];
  if (!ShortcutLinkPath(folder, fields[2], fields[4], fields[1], linkPath, linkFolder)) return;
  maker.MakeFolders(linkPath);
  // Field 3 is the description and field 5 the icon file; the result is not checked.
  maker.CreateShellLink(fullTarget, linkPath, FieldOrNull(fields[3]), FieldOrNull(arguments),
                        FieldOrNull(fields[5]));
  maker.NotifyFolderChanged(linkFolder);
}

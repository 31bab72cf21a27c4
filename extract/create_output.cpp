// The replace question, the rename, the short-name fix and the output creation.
#include "extract/create_output.hpp"

#include "archive/extract_callbacks.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/path_names.hpp"
#include "platform/security.hpp"
#include "platform/strings.hpp"

namespace {

// Temporary names take a number that goes 0, 123, 246 and so on. The search gives up once the
// number reaches 10000, so at most 82 names are tried.
constexpr char kTempNameFormat[] = "rtmp%d";
constexpr int kTempNameStep = 123;
constexpr int kTempNameLimit = 10000;

// An empty wide name counts as none, so the calls fall back to the narrow name.
const WideChar* WideOrNull(const WideChar* wideName) {
  return wideName != nullptr && wideName[0] != 0 ? wideName : nullptr;
}

// Puts the user's new name into name: only the name part when it has no
// folder part, else the whole name.
void ApplyRename(char* name, const char* newName) {
  // The bound for the name part is kMaxPath less the folder bytes before it, so the copy stays
  // inside name's kMaxPath buffer. Example: name "out/a.txt" and newName "b.txt" give "out/b.txt".
  if (NamePart(newName) == newName) {
    char* namePart = NamePart(name);
    size_t used = static_cast<size_t>(namePart - name);
    CopyBounded(namePart, newName, kMaxPath - used);
  } else {
    CopyBounded(name, newName, kMaxPath);
  }
}

}  // namespace

bool FreeShortNameClash(const char* name, const WideChar* wideName) {
  FoundEntry found;
  if (!LookUpEntry(name, WideOrNull(wideName), &found)) return false;
  // There is nothing to free when the entry has no long or short name, or when its long name is
  // its own short name. If name is not that alias, it matched the long name and the clash is real.
  if (found.Name[0] == 0 || found.ShortName[0] == 0) return false;
  const char* longNamePart = NamePart(found.Name);
  if (CompareNoCase(longNamePart, found.ShortName) == 0) return false;
  if (CompareNoCase(NamePart(name), found.ShortName) != 0) return false;

  // The temporary name keeps name's folder and replaces only its name part, so the move stays in
  // the same folder.
  char tempName[kMaxPath];
  CopyBounded(tempName, name, kMaxPath);
  char* tempPart = NamePart(tempName);
  size_t tempRoom = kMaxPath - static_cast<size_t>(tempPart - tempName);
  int number = 0;
  for (;;) {
    FormatText(tempPart, tempRoom, kTempNameFormat, number);
    if (!FileExists(tempName, nullptr)) break;
    number += kTempNameStep;
    if (number >= kTempNameLimit) return false;
  }

  // The long name is rebuilt from name's folder and the found long name part, since name itself is
  // only the alias.
  char longName[kMaxPath];
  CopyDirPart(name, longName, kMaxPath);
  AppendBounded(longName, longNamePart, kMaxPath);
  // If this first move fails, nothing has changed and the caller goes on to the replace question.
  if (!RenameByName(longName, tempName)) return false;

  // A placeholder takes the freed alias, so the file gets a new one when it
  // comes back.
  FileHandle placeholder;
  bool placed = false;
  // The placeholder is made only when name is now free.
  if (!FileExists(name, nullptr)) placed = placeholder.Create(name, nullptr);
  // True is returned once the first move succeeded, whatever this move back gives.
  RenameByName(tempName, longName);
  if (placed) {
    placeholder.Close();
    // The placeholder goes only after the move back, so it holds the old alias during that move.
    placeholder.CloseAndDelete();
  }
  return true;
}

// The short-name fix is tried only on the first pass, and after a successful fix the loop checks
// the name again. AskOverwrite edits a copy, so name changes only on an 'R' answer.
bool CreateOutput(FileHandle* outputFile, char* name, WideChar* wideName, uint32_t dosTime,
                  int64_t size, bool* userRejected) {
  *userRejected = false;
  bool shortNameTried = false;
  while (FileExists(name, WideOrNull(wideName))) {
    if (!shortNameTried) {
      shortNameTried = true;
      if (FreeShortNameClash(name, wideName)) continue;
    }
    char edited[kMaxPath];
    CopyBounded(edited, name, kMaxPath);
    char answer = CurrentCallbacks().AskOverwrite(edited, kMaxPath, dosTime, size);
    if (answer == 'Y') break;
    if (answer == 'N') {
      *userRejected = true;
      return false;
    }
    if (answer == 'R') {
      ApplyRename(name, edited);
      // The wide name still names the old file, so from here on only the narrow name is used.
      if (wideName != nullptr) wideName[0] = 0;
      continue;
    }
    if (answer == 'C') ErrorReporter::Stop(ExitCode::UserBreak);
    // Any other letter: treat as "keep", never as a silent replace.
    *userRejected = true;
    return false;
  }

  const WideChar* wide = WideOrNull(wideName);
  // If the first Create fails, attributes are cleared and folders are made, then Create is tried
  // once more. Without an output file the name is deleted to make room for a folder.
  if (outputFile != nullptr && outputFile->Create(name, wide)) return true;
  ClearAttributes(name, wide);
  MakePath(name, wide, true);
  if (outputFile != nullptr) return outputFile->Create(name, wide);
  return DeleteByName(name, wide);
}

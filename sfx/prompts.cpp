// The prompt questions: what is remembered between them (Yes to All, No to
// All, the password of the run), who owns them, and how the answers of the
// dialogs become the callbacks' answers.
#include "sfx/prompts.hpp"

#include "archive/extract_callbacks.hpp"
#include "crypt/secure_wipe.hpp"
#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/exit_code.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "sfx/script.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog_state.hpp"

namespace {

// Copies at most limit characters of source into destination (size bytes),
// always terminated.
void CopyLimited(char* destination, size_t size, const char* source, size_t limit) {
  if (size == 0) return;
  if (limit + 1 < size) size = limit + 1;
  CopyBounded(destination, source, size);
}

}  // namespace

void FormatSizeText(uint32_t value, char separator, char* buffer, size_t size) {
  // Digits from the right, a separator before every group of three but the
  // first: at most 10 digits and 3 separators.
  char reversed[16];
  int count = 0;
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) reversed[count++] = separator;
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
    digits++;
  } while (value != 0);
  char number[16];
  for (int i = 0; i < count; i++) number[i] = reversed[count - 1 - i];
  number[count] = 0;
  FormatText(buffer, size, "%s %s", number, LoadMessage(MsgBytes));
}

void FormatTimeText(PromptWindows& windows, const TimeStamp& time, char* buffer, size_t size) {
  char date[128];
  char clock[128];
  windows.FormatDate(time, date, sizeof(date));
  windows.FormatTime(time, clock, sizeof(clock));
  FormatText(buffer, size, "%s %s %s", LoadMessage(MsgModifiedOn), date, clock);
}

void FillReplaceTexts(PromptWindows& windows, const char* name, uint32_t newDosTime,
                      int64_t newSize, ReplaceTexts* texts) {
  FillBytes(texts, 0, sizeof(*texts));
  CopyBounded(texts->Name, name, sizeof(texts->Name));
  SlashesToBackslashes(texts->Name, nullptr, 0);

  FoundEntry existing;
  if (!LookUpEntry(texts->Name, nullptr, &existing)) return;
  char separator = windows.ThousandsSeparator();
  FormatTimeText(windows, existing.ModificationTime, texts->ExistingTime,
                 sizeof(texts->ExistingTime));
  if (!existing.IsDir) {
    FormatSizeText(static_cast<uint32_t>(existing.Size), separator, texts->ExistingSize,
                   sizeof(texts->ExistingSize));
  }
  // The MS-DOS time is already local.
  TimeStamp archived;
  archived.FromDosTime(newDosTime);
  FormatTimeText(windows, archived, texts->ArchivedTime, sizeof(texts->ArchivedTime));
  if (!(existing.IsDir && newSize == 0)) {
    FormatSizeText(static_cast<uint32_t>(newSize), separator, texts->ArchivedSize,
                   sizeof(texts->ArchivedSize));
  }
}

char AskOverwriteDialog(char* name, size_t nameSize, uint32_t newDosTime, int64_t newSize) {
  PromptWindows& windows = CurrentPromptWindows();
  for (;;) {
    ReplaceAnswer answer;
    if (Options.OverwriteAll) {
      answer = ReplaceAnswer::Yes;
    } else if (Options.SkipAll) {
      answer = ReplaceAnswer::No;
    } else {
      ReplaceTexts texts;
      FillReplaceTexts(windows, name, newDosTime, newSize, &texts);
      answer = windows.AskReplace(MainDialog, texts);
    }
    switch (answer) {
      case ReplaceAnswer::YesToAll:
        Options.OverwriteAll = true;
        [[fallthrough]];
      case ReplaceAnswer::Yes:
        ClearAttributes(name, nullptr);
        return 'Y';
      case ReplaceAnswer::NoToAll:
        Options.SkipAll = true;
        [[fallthrough]];
      case ReplaceAnswer::No:
        return 'N';
      case ReplaceAnswer::Rename: {
        char typed[kMaxPath];
        typed[0] = 0;
        if (!windows.AskRename(MainDialog, name, typed, sizeof(typed))) break;  // ask again
        CopyLimited(name, nameSize, typed, kMaxRenameLength);
        return 'R';
      }
      case ReplaceAnswer::Cancel:
      default:
        RunState = RunStateValue::CancelRequested;
        return 'C';
    }
  }
}

bool AskPasswordDialog(int kind, const char* name, char* buffer, size_t size) {
  if (size == 0) return false;
  if (Options.Password[0] != 0) {
    CopyBounded(buffer, Options.Password, size);
    return buffer[0] != 0;
  }
  PromptWindows& windows = CurrentPromptWindows();
  void* owner = MainDialog;
  // Encrypted headers are read while the start dialog opens or is hidden: the
  // question then stands on its own.
  if (kind == kPasswordForHeaders && (owner == nullptr || !windows.IsWindowShown(owner)))
    owner = nullptr;

  // A typed password also goes to Options.Password (below), which answers
  // every later question: the dialog is shown at most until one is typed.
  char typed[sizeof(TypedPassword)];
  typed[0] = 0;
  bool confirmed = windows.AskPassword(owner, name != nullptr ? name : "", typed, sizeof(typed));
  if (confirmed) CopyLimited(TypedPassword, sizeof(TypedPassword), typed, kMaxPasswordLength);
  SecureWipe(typed, sizeof(typed));
  if (!confirmed) {
    buffer[0] = 0;
    RunState = RunStateValue::CancelRequested;
    return false;
  }
  CopyBounded(buffer, TypedPassword, size);
  if (TypedPassword[0] != 0) {
    CopyLimited(Options.Password, sizeof(Options.Password), TypedPassword, kMaxPasswordLength);
  }
  return buffer[0] != 0;
}

bool AskNextVolumeDialog(char* name, size_t nameSize) {
  if (nameSize == 0) return false;
  char typed[kMaxPath];
  typed[0] = 0;
  if (!CurrentPromptWindows().AskNextVolume(MainDialog, name, typed, sizeof(typed))) return false;
  CopyLimited(name, nameSize, typed, kMaxPath - 1);
  return true;
}

char* LicenseDialogOpening(void* window) {
  RunScript(ScriptPass::PassLicense, window);
  char* text = Options.LicenseText;
  Options.LicenseText = nullptr;
  return text;
}

bool RunLicenseDialog(void* owner) {
  return CurrentPromptWindows().AskLicense(owner);
}

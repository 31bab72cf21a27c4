// The prompt questions of a run: the licence, the replace and rename
// questions, the password and the next volume. The questions are owned by the
// start dialog (MainDialog) when it exists; the dialogs themselves come from
// the prompt windows (sfx/prompt_windows.hpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_handle.hpp"
#include "sfx/prompt_windows.hpp"

// A new name typed in the rename dialog is cut to this many characters.
constexpr size_t kMaxRenameLength = 79;
// The typed password and Options.Password hold at most this many characters.
constexpr size_t kMaxPasswordLength = 127;

// Shows the licence text and asks for acceptance; true when accepted, and at
// once when the script gives no licence text. owner may be nullptr.
bool RunLicenseDialog(void* owner);
// The dialog answers behind the module's ExtractCallbacks (same contracts).
// 'Y' replace (the existing file's attributes cleared), 'N' keep, 'R' the new
// name is in name, 'C' cancel (RunState becomes CancelRequested).
char AskOverwriteDialog(char* name, size_t nameSize, uint32_t newDosTime, int64_t newSize);
// Asked once per run: the first non-empty password becomes Options.Password
// and answers every later request. Cancel empties buffer, requests the run's
// cancellation and gives false.
bool AskPasswordDialog(int kind, const char* name, char* buffer, size_t size);
// True when the user confirmed a name (written into name, at most 1023
// characters), false for Cancel.
bool AskNextVolumeDialog(char* name, size_t nameSize);

// The opening of the licence dialog (window): runs the script's licence pass
// with it and hands over Options.LicenseText (a heap block of
// platform/heap.hpp for the caller to free), nullptr when the script has none.
char* LicenseDialogOpening(void* window);

// value written in decimal with thousands grouped by three, followed by a blank
// and "bytes": "1,234,567 bytes".
void FormatSizeText(uint32_t value, char separator, char* buffer, size_t size);
// "modified on <date> <time>" of a local time.
void FormatTimeText(PromptWindows& windows, const TimeStamp& time, char* buffer, size_t size);
// What the replace question shows for the output name and the archived
// file's MS-DOS time and size: the name always; sizes and times only when the
// existing file can be looked up.
void FillReplaceTexts(PromptWindows& windows, const char* name, uint32_t newDosTime,
                      int64_t newSize, ReplaceTexts* texts);

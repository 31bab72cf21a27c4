// The prompt dialogs of a run: the licence, the replace and rename questions,
// the password and the next volume. All are owned by the start dialog
// (MainDialog) when it exists.
#pragma once
#include <cstddef>
#include <cstdint>

// Shows the licence text (Options.LicenseText) and asks for acceptance; true
// when accepted, and at once when there is no licence text. owner may be
// nullptr.
bool RunLicenseDialog(void* owner);
// The dialog answers behind the module's ExtractCallbacks (same contracts).
char AskOverwriteDialog(char* name, size_t nameSize, uint32_t newDosTime, int64_t newSize);
bool AskPasswordDialog(int kind, const char* name, char* buffer, size_t size);
bool AskNextVolumeDialog(char* name, size_t nameSize);

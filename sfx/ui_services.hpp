// Small services of the module's user interface: the remembered destination,
// the folder and file dialogs, auto-completion, and the libraries the dialogs
// need from start to end.
#pragma once

// Stores destination as the one remembered for Options.ScriptPath (when the
// script asked for it). Failures are silent.
void SaveDestination(const char* destination);
// The shell's folder browser; out (at least 260 bytes) gets the chosen folder.
bool ChooseFolder(void* owner, const char* title, char* out);
// The open (or save) file dialog over buffer (1024 bytes, also the starting
// name); fileName (may be nullptr) adds a filter entry for that name.
bool ChooseFile(void* owner, const char* title, char* buffer, bool forSaving, const char* fileName);
// File-system auto-completion on an edit control or a combo box's edit part.
void EnableAutoComplete(void* control);
// Called by the main routine before and after the start dialog.
void LoadUiComponents();
void ReleaseUiComponents();

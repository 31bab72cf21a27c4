// The start dialog "STARTDLG" on Win32: its dialog procedure over the logic of
// sfx/start_dialog, the window operations and the module's extraction
// callbacks with the prompt dialogs.
#pragma once

// Runs the modal start dialog without owner; icon and bitmap (HICON, HBITMAP;
// either may be null) are shown in it. Returns when it has ended.
void RunStartDialogBox(void* icon, void* bitmap);

// The dialog operations of the translator on Win32, and the hook that every
// dialog procedure of the module calls first.
#pragma once

// Hands one message of a dialog procedure (dialog: its HWND, name: its
// resource name) to the installed translator, if any.
void TranslatorHook(void* dialog, unsigned message, const char* name);

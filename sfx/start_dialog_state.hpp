// The start dialog's process-wide state, shared with the fatal stop.
#pragma once

// The dialog's window, also the owner of message boxes; nullptr before the
// dialog opens and after it has closed.
extern void* MainDialog;
// True from the start of the Install work until its end.
extern bool Extracting;
// The OK button reads "Close" and the next OK ends the dialog.
extern bool Finished;
// Set by the final wait of a fatal stop.
extern bool FatalStop;

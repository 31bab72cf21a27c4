// The start dialog's process-wide state.
#include "sfx/start_dialog_state.hpp"

void* MainDialog = nullptr;
bool Extracting = false;
bool Finished = false;
bool FatalStop = false;

// Starting the script's setup and presetup programs.
#pragma once

// Starts the program of a Setup (isPresetup false) or Presetup command line and
// waits for it where the run requires. Reports nothing.
void RunSetupProgram(const char* commandLine, bool isPresetup);

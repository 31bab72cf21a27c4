// The temporary folder of a run in temporary mode.
#pragma once

// Removes the temporary folder the run extracted into (only when
// Options.UseTempFolder is set).
void DeleteTempFolder();

// The temporary folder of a run. Placeholder: nothing is removed yet.
#include "sfx/temp_folder.hpp"

void DeleteTempFolder() {}

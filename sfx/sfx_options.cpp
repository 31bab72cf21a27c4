// The process-wide run settings.
#include "sfx/sfx_options.hpp"

#include "platform/strings.hpp"

SfxOptions Options;
char TypedPassword[128];

void ResetSfxOptions() {
  FillBytes(&Options, 0, sizeof(Options));
}

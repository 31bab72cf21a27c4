// The process-wide run state.
#include "platform/exit_code.hpp"

RunStateValue RunState = RunStateValue::Running;

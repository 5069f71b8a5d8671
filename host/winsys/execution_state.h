#pragma once
// The thread execution state: what keeps the display on and the system awake while the program
// plays. The driver is told to keep the display on or to let it blank again.
#include "host/winsys/types.h"

namespace host {

using EXECUTION_STATE = DWORD;

constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;

// With ES_CONTINUOUS the state lasts: the driver keeps the display on while it holds
// ES_DISPLAY_REQUIRED. Without it the call only says the user is there, which the driver needs
// not hear. Answers the calling thread's previous state (ES_CONTINUOUS at first), 0 when the
// driver refused, which leaves the state as it was.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE state);

} // namespace host

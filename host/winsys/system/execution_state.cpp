/*
 * Keeps a continuous execution state per thread, changed only after the driver accepts its display
 * request; a refusal answers 0 and keeps the old state.
 */
#include "host/winsys/execution_state.h"

#include "host/winsys/driver.h"

namespace host {

namespace {

thread_local EXECUTION_STATE threadState = ES_CONTINUOUS;

} // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE state) {
    const EXECUTION_STATE previous = threadState;
    if (!(state & ES_CONTINUOUS)) return previous;
    if (!driver().keepDisplayOn((state & ES_DISPLAY_REQUIRED) != 0)) return 0;
    threadState = state;
    return previous;
}

} // namespace host

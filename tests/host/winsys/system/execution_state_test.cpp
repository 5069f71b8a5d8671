/*
 * Checks that SetThreadExecutionState returns the previous continuous state and passes continuous
 * requests on to the driver as keepDisplayOn calls.
 */
#include "host/winsys/execution_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/null_driver.h"

namespace host {
namespace {

TEST(ExecutionState, ContinuousStatesReachTheDriverAndAnswerThePreviousOne) {
    zt::test::ScopedDisplayFacts saved;
    NullDriver& driver = zt::test::nullDriver();
    driver.clearCalls();
    const EXECUTION_STATE on = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
    EXPECT_EQ(SetThreadExecutionState(on), ES_CONTINUOUS);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), on);
    // Without ES_CONTINUOUS nothing lasts and the driver is not told.
    EXPECT_EQ(SetThreadExecutionState(ES_DISPLAY_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    driver.setKeepDisplayOnRefused(true);
    EXPECT_EQ(SetThreadExecutionState(on), 0u);
    driver.setKeepDisplayOnRefused(false);
    // The refused state did not take.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    // The list holds one entry for each of the four continuous calls. The refused request is among
    // them, and the last 0 is sent although the display was already released, so the driver hears
    // of repeated states too, not just of changes.
    EXPECT_EQ(driver.calls(),
              (std::vector<std::string>{"keepDisplayOn 1", "keepDisplayOn 0", "keepDisplayOn 1", "keepDisplayOn 0"}));
}

} // namespace
} // namespace host

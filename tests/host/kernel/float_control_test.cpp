/*
 * Checks that masking floating-point exceptions changes only the mask bits of the x87 and SSE
 * control registers and hands back the earlier state.
 */
#include "host/kernel/float_control.h"

#include <gtest/gtest.h>

namespace host::test {
namespace {

TEST(FloatControl, MaskingSetsEveryExceptionMaskAndReturnsTheStateBefore) {
    const FloatControl original = currentFloatControl();
    // Division by zero and invalid operations trap in both registers.
    const FloatControl trapping{static_cast<uint16_t>(original.x87ControlWord & ~0x0005),
                                original.sseControl & ~0x0280u};
    setFloatControl(trapping);
    const FloatControl before = maskFloatExceptions();
    const FloatControl masked = currentFloatControl();
    // The original state returns before any check runs, so a failing check cannot leave the thread
    // with traps enabled.
    setFloatControl(original);

    EXPECT_EQ(before.x87ControlWord, trapping.x87ControlWord);
    // Only the masks are compared, because the SSE register also holds status flags that
    // arithmetic can change.
    EXPECT_EQ(before.sseControl & sseExceptionMasks, trapping.sseControl & sseExceptionMasks);
    EXPECT_EQ(masked.x87ControlWord & x87ExceptionMasks, x87ExceptionMasks);
    EXPECT_EQ(masked.sseControl & sseExceptionMasks, sseExceptionMasks);
    // The other control bits (precision, rounding) are kept.
    EXPECT_EQ(masked.x87ControlWord & ~x87ExceptionMasks, original.x87ControlWord & ~x87ExceptionMasks);
    EXPECT_EQ(currentFloatControl().x87ControlWord, original.x87ControlWord);
}

} // namespace
} // namespace host::test

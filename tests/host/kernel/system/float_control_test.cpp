/*
 * Checks both ways of changing the floating-point control state: masking all exceptions, and
 * restoring a saved state after other code has disturbed it. Both tests work on the registers of
 * the running thread, so each puts the original state back.
 */
#include "host/kernel/float_control.h"

#include <gtest/gtest.h>

#include <fenv.h>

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
    // Restored before the checks, so that neither they nor later tests run with traps enabled.
    setFloatControl(original);

    EXPECT_EQ(before.x87ControlWord, trapping.x87ControlWord);
    EXPECT_EQ(before.sseControl & sseExceptionMasks, trapping.sseControl & sseExceptionMasks);
    EXPECT_EQ(masked.x87ControlWord & x87ExceptionMasks, x87ExceptionMasks);
    EXPECT_EQ(masked.sseControl & sseExceptionMasks, sseExceptionMasks);
    // The other control bits (precision, rounding) are kept.
    EXPECT_EQ(masked.x87ControlWord & ~x87ExceptionMasks, original.x87ControlWord & ~x87ExceptionMasks);
    EXPECT_EQ(currentFloatControl().x87ControlWord, original.x87ControlWord);
}

// Flipping 0x0C00 in the x87 word and 0x6000 in the SSE register inverts both rounding bits of
// each: from round to nearest (00) they go to round toward zero (11).
TEST(FloatControl, RestoringPutsTheSavedControlBackWithNothingPending) {
    const FloatControl saved = currentFloatControl();
    // What a codec might leave behind: other masks, another rounding mode, a raised exception.
    setFloatControl({static_cast<uint16_t>(saved.x87ControlWord ^ 0x0C00), saved.sseControl ^ 0x6000u});
    // Volatile forces the division to happen at run time; folded by the compiler, it would raise
    // no flag.
    volatile double zero = 0;
    volatile double quotient = 1 / zero;
    (void)quotient;
    // Without a pending exception here, the check for none after the restore would prove nothing.
    ASSERT_NE(fetestexcept(FE_DIVBYZERO), 0);

    restoreFloatControl(saved);
    const FloatControl after = currentFloatControl();
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(after.x87ControlWord, saved.x87ControlWord);
    // Control bits and status flags share this register: the control bits must match the saved
    // ones, while the flags must be clear whatever they were when saved.
    EXPECT_EQ(after.sseControl & ~sseExceptionFlags, saved.sseControl & ~sseExceptionFlags);
    EXPECT_EQ(after.sseControl & sseExceptionFlags, 0u);
}

} // namespace
} // namespace host::test

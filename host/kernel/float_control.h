#pragma once
// The floating-point control state a thread runs under: the x87 control word and the SSE
// control register, whose mask bits decide which floating-point exceptions trap.
#include <cstdint>

namespace host {

struct FloatControl {
    uint16_t x87ControlWord;
    uint32_t sseControl;
};

// The mask bits of the six exceptions (invalid operation, denormal operand, division by zero,
// overflow, underflow, precision) in each register.
constexpr uint16_t x87ExceptionMasks = 0x003F;
constexpr uint32_t sseExceptionMasks = 0x1F80;
// The flags of the six exceptions raised and not yet cleared, in the SSE register.
constexpr uint32_t sseExceptionFlags = 0x003F;

FloatControl currentFloatControl();
void setFloatControl(const FloatControl& control);
// Masks all six exceptions in both registers and returns the state before.
FloatControl maskFloatExceptions();
// Puts a saved state back after code that may have changed it, with every pending exception
// cleared first, so that none raised meanwhile traps once its mask is restored.
void restoreFloatControl(const FloatControl& saved);

} // namespace host

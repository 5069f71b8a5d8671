/*
 * Reads and writes both registers through glibc's fenv_t, whose fields hold them. The state that
 * maskFloatExceptions returns is meant to go to restoreFloatControl on the same thread, since the
 * registers belong to the thread.
 */
#include "host/kernel/float_control.h"

#include <fenv.h>

#if !defined(__x86_64__)
#error "The floating-point control state is written for x86-64."
#endif

namespace host {

FloatControl currentFloatControl() {
    fenv_t environment;
    fegetenv(&environment);
    return {environment.__control_word, environment.__mxcsr};
}

void setFloatControl(const FloatControl& control) {
    fenv_t environment;
    // fesetenv loads a whole environment, so the current one is read first to keep the fields not
    // set here.
    fegetenv(&environment);
    environment.__control_word = control.x87ControlWord;
    environment.__mxcsr = control.sseControl;
    fesetenv(&environment);
}

void restoreFloatControl(const FloatControl& saved) {
    feclearexcept(FE_ALL_EXCEPT);
    // The SSE register keeps its exception flags beside the masks: the saved flags are not brought back.
    setFloatControl({saved.x87ControlWord, saved.sseControl & ~sseExceptionFlags});
}

FloatControl maskFloatExceptions() {
    const FloatControl before = currentFloatControl();
    setFloatControl(
        {static_cast<uint16_t>(before.x87ControlWord | x87ExceptionMasks), before.sseControl | sseExceptionMasks});
    return before;
}

} // namespace host

/*
 * Turns system error codes into exceptions: every OSError made here passes through the constructor
 * that takes a code, which fetches the host layer's text for it.
 */
#include "foundation/core/errors.h"

#include <cstdio>

#include "foundation/fixed_texts.h"
#include "host/kernel/errors.h"

namespace zt {

std::string systemErrorMessage(int32_t code) {
    return host::errorMessage(static_cast<uint32_t>(code));
}

OSError::OSError()
    : OSError(static_cast<int32_t>(host::GetLastError())) {}

OSError::OSError(int32_t code)
    : Exception(systemErrorMessage(code))
    , code_(code) {}

// Call this right after the failing operation, since another system call may replace the last
// error.
void raiseLastOSError() {
    throw OSError();
}

std::exception_ptr currentException() {
    return std::current_exception();
}

void showException(const std::exception& exception) {
    std::fprintf(stderr, "%s%s\n", texts::exceptionReport, exception.what());
}

std::string LibraryError::describe() const {
    return std::string(texts::libraryErrorBefore) + className() + texts::libraryErrorAfter;
}

} // namespace zt

/*
 * Builds exception messages from system error codes; without a given code the last error is read,
 * so construct before another host call.
 */
#include "foundation/errors.h"

#include "host/kernel/errors.h"

namespace zt {

std::string systemErrorMessage(int32_t code) { return host::errorMessage(static_cast<uint32_t>(code)); }

OSError::OSError() : OSError(static_cast<int32_t>(host::GetLastError())) {}

OSError::OSError(int32_t code) : Exception(systemErrorMessage(code)), code_(code) {}

std::string LibraryError::describe() const { return std::string("Library error (") + className() + ")"; }

} // namespace zt

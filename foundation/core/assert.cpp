/*
 * Turns a failed assertion into a call of the installed handler, followed by an AssertionFailure
 * if that handler returns or none is set.
 */
#include "foundation/core/assert.h"

#include <mutex>

namespace zt {

namespace {

std::mutex handlerLock;
AssertionHandler installedHandler;

std::string moduleOf(const char* file) {
    std::string path(file ? file : "");
    auto slash = path.find_last_of("/\\");
    // "a/list.cpp" becomes "list"; a name whose only dot comes first, such as ".list", is kept
    // whole.
    if (slash != std::string::npos) path.erase(0, slash + 1);
    auto dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > 0) path.erase(dot);
    return path;
}

} // namespace

// The base is initialised before the members, so it reads both strings before they are moved from.
AssertionFailure::AssertionFailure(std::string message, std::string module, int line)
    : std::logic_error(module + "(" + std::to_string(line) + "): " + message)
    , message_(std::move(message))
    , module_(std::move(module))
    , line_(line) {}

AssertionHandler setAssertionHandler(AssertionHandler handler) {
    std::lock_guard guard(handlerLock);
    AssertionHandler previous = std::move(installedHandler);
    installedHandler = std::move(handler);
    return previous;
}

void assertionFailed(const std::string& message, const char* file, int line) {
    std::string module = moduleOf(file);
    AssertionHandler handler;
    {
        std::lock_guard guard(handlerLock);
        // The handler is copied and then called without the lock, so it may itself call
        // setAssertionHandler.
        handler = installedHandler;
    }
    if (handler) handler(message, module, line);
    throw AssertionFailure(message, module, line);
}

} // namespace zt

#pragma once
// Broken internal contracts. A failed assertion raises AssertionFailure through the installed
// handler. It means a fault in our code: data from outside is checked where it is read and never
// reaches one, and readers of such data do not catch it (foundation/core/errors.h, tryDecode).
#include <functional>
#include <stdexcept>
#include <string>

namespace zt {

class AssertionFailure : public std::logic_error {
public:
    AssertionFailure(std::string message, std::string module, int line);
    const std::string& message() const { return message_; }
    const std::string& module() const { return module_; }
    int line() const { return line_; }

private:
    std::string message_;
    std::string module_;
    int line_;
};

// Called for every failed assertion with the message, the module (source file name without
// folder and extension) and the line. It must not return; the default throws AssertionFailure.
using AssertionHandler = std::function<void(const std::string& message, const std::string& module, int line)>;

// Installs a handler and returns the previous one; an empty handler restores the default.
AssertionHandler setAssertionHandler(AssertionHandler handler);

[[noreturn]] void assertionFailed(const std::string& message, const char* file, int line);

} // namespace zt

// ZT_ASSERT(condition, message): message is any expression convertible to std::string,
// evaluated only when the condition fails.
#define ZT_ASSERT(condition, message)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::zt::assertionFailed((message), __FILE__, __LINE__);                                                      \
    } while (false)

#define ZT_FAIL(message) ::zt::assertionFailed((message), __FILE__, __LINE__)

/*
 * Writes a text to standard error as the bytes nativeName gives, adding a newline where the text
 * does not end in one.
 */
#include "host/kernel/debug_output.h"

#include <unistd.h>

#include <cerrno>

#include <string>

#include "host/kernel/file_names.h"

namespace host {

void OutputDebugStringW(const char16_t* text) {
    if (!text) return;
    std::string bytes = nativeName(text);
    if (bytes.empty() || bytes.back() != '\n') bytes += '\n';
    // One write per text keeps texts of concurrent callers whole.
    std::size_t done = 0;
    // A short write goes on at the first unwritten byte; a failure other than an interruption
    // drops the rest.
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace host

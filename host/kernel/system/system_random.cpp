/*
 * Fills a buffer from getrandom, looping because one call may return fewer bytes than asked for or
 * be interrupted by a signal.
 */
#include "host/kernel/system_random.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

#include "host/kernel/errors.h"

namespace host {

bool getRandomBytes(void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::getrandom(out + done, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A result of zero sets no errno, so EIO is reported for it.
            setLastErrorFromErrno(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace host

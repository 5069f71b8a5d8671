/*
 * Checks that errno values become Windows error numbers while keeping the system's text, and that
 * OSError picks up both.
 */
#include "host/kernel/errors.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/core/errors.h"

namespace host {
namespace {

TEST(KernelErrors, ErrnoMapsToWindowsNumbersWithTheSystemText) {
    struct Case {
        int err;
        uint32_t code;
    } cases[] = {{ENOENT, 2},   {ENOTDIR, 3},  {EACCES, 5},      {EBADF, 6},   {ENOMEM, 8},
                 {EEXIST, 183}, {ENOSPC, 112}, {ENOTEMPTY, 145}, {EINVAL, 87}, {12345, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(setLastErrorFromErrno(c.err), c.code) << c.err;
        EXPECT_EQ(GetLastError(), c.code);
        // 12345 stands for an errno without a mapping: it becomes 1, and its text is left
        // unchecked.
        if (c.err != 12345) {
            EXPECT_EQ(errorMessage(c.code), std::strerror(c.err));
        }
    }
}

TEST(KernelErrors, OSErrorCarriesCodeAndText) {
    // EPERM gives 5, as EACCES does above, yet the text must be EPERM's own, so the number alone
    // does not decide the message.
    setLastErrorFromErrno(EPERM);
    zt::OSError error;
    EXPECT_EQ(error.code(), 5);
    EXPECT_STREQ(error.what(), std::strerror(EPERM));
    zt::OSError timeout(static_cast<int32_t>(WAIT_TIMEOUT));
    EXPECT_EQ(timeout.message(), "The wait operation timed out.");
}

} // namespace
} // namespace host

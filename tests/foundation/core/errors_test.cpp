#include "foundation/core/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/core/assert.h"

namespace zt {
namespace {

TEST(TryDecode, DataFailuresGiveFalseAndEverythingElsePasses) {
    EXPECT_TRUE(tryDecode([] {}));
    const std::function<void()> dataFailures[] = {
        [] { throw DecodeError("damaged"); },     [] { raiseLibraryError<StreamReadError>(); },
        [] { raiseLibraryError<StreamError>(); }, [] { throw OSError(5, "read failed"); },
        [] { throw std::bad_alloc(); },
    };
    for (const auto& failure : dataFailures) EXPECT_FALSE(tryDecode(failure));
    // A broken contract is a fault in the code, not in the data; so is any other exception.
    EXPECT_THROW(tryDecode([] { ZT_FAIL("fault"); }), AssertionFailure);
    EXPECT_THROW(tryDecode([] { throw std::runtime_error("other"); }), std::runtime_error);
    EXPECT_THROW(tryDecode([] { raiseLibraryError<ThreadStartError>(); }), ThreadStartError);
}

} // namespace
} // namespace zt

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/test_main.h"
#include "tests/support/xvfb_server.h"

// As for the headless tests: the leak check must not read stale dynamic TLS of Mesa's libraries.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

namespace {

// Tests that show windows run under the X server of DISPLAY, or an Xvfb of their own without one
// (started when tests run, not when they are only listed). Without a display they fail where
// they open SDL's video, they never skip.
class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server_.startUnlessDisplaySet(); }
    void TearDown() override { server_.stop(); }

private:
    zt::test::XvfbServer server_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_VIDEODRIVER", "x11", 0);
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
    return zt::test::runTests(argc, argv, {zt::foundationModules});
}

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gdi/window_painting.h"
#include "tests/support/display_environment.h"
#include "tests/support/test_main.h"

// As for the headless tests: the leak check must not read stale dynamic TLS of Mesa's libraries.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    host::connectWindowGraphics();
    ::testing::AddGlobalTestEnvironment(new zt::test::DisplayEnvironment(true));
    return zt::test::runTests(argc, argv, {zt::foundationModules});
}

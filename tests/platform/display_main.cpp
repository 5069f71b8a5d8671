#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/modules.h"
#include "platform/modules.h"
#include "tests/support/display_environment.h"
#include "tests/support/test_main.h"

// As for the headless tests: the leak check must not read stale dynamic TLS of Mesa's libraries.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // A screen apart from the null driver's monitor, so that its facts are seen to come from the server.
    ::testing::AddGlobalTestEnvironment(new zt::test::DisplayEnvironment(true, {1600, 1200, 120}));
    return zt::test::runTests(argc, argv, {zt::foundationModules, zt::imagingModules, zt::platformModules});
}

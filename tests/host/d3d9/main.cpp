#include <cstdlib>

#include "tests/support/test_main.h"

// Under AddressSanitizer: the leak check at exit reads the threads' dynamic TLS, whose records it
// keeps by intercepting __tls_get_addr, and with the libraries Mesa loads it can take a stale
// record and crash. Options of the environment still come after these.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    // GL tests draw through Mesa's software rasteriser on EGL's surfaceless platform, so that they
    // give the same pixels on every machine, with a GPU or without a display. A caller's own
    // choice stays.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return zt::test::runTests(argc, argv, {zt::foundationModules});
}

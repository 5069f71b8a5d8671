/*
 * Switches the host's font code to the configuration at ZT_TEST_FONTS_CONF.
 */
#include "tests/support/test_fonts.h"

#include <cstdio>
#include <cstdlib>

#include "host/gdi/fonts.h"

namespace zt::test {

void useTestFonts() {
    if (!host::useFontConfiguration(ZT_TEST_FONTS_CONF)) {
        std::fprintf(stderr, "cannot read the test font configuration %s\n", ZT_TEST_FONTS_CONF);
        // Status 2 stays distinct from the 1 runTests returns for leaks alone.
        std::exit(2);
    }
}

} // namespace zt::test

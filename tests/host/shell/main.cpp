/*
 * Selects the test fonts and connects window graphics before the test runner starts.
 */
#include "host/gdi/window_painting.h"
#include "tests/support/test_fonts.h"
#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    zt::test::useTestFonts();
    host::connectWindowGraphics();
    return zt::test::runTests(argc, argv, {zt::foundationModules});
}

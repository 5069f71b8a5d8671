#include "host/gdi/window_painting.h"
#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    host::connectWindowGraphics();
    return zt::test::runTests(argc, argv, {zt::foundationModules});
}

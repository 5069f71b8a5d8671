#include "gpu/modules.h"
#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    return zt::test::runTests(argc, argv, {zt::foundationModules, zt::gpuModules});
}

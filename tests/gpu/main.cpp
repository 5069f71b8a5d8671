#include "gpu/modules.h"
#include "imaging/modules.h"
#include "platform/modules.h"
#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    return zt::test::runTests(argc, argv,
                              {zt::foundationModules, zt::imagingModules, zt::platformModules, zt::gpuModules});
}

#include "imaging/modules.h"
#include "media/modules.h"
#include "platform/modules.h"
#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    // The platform's modules come first: the sound output's hidden window is one of theirs.
    return zt::test::runTests(argc, argv,
                              {zt::foundationModules, zt::imagingModules, zt::platformModules, zt::mediaModules});
}

#include <cstdlib>

#include "gpu/modules.h"
#include "imaging/modules.h"
#include "media/modules.h"
#include "platform/modules.h"
#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    // GL tests draw through Mesa's software rasteriser on EGL's surfaceless platform, so that the
    // programs give the same pixels on every machine. A caller's own choice stays.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    // The media modules give the video frame surfaces' tests their media objects.
    return zt::test::runTests(
        argc, argv, {zt::foundationModules, zt::imagingModules, zt::platformModules, zt::mediaModules, zt::gpuModules});
}

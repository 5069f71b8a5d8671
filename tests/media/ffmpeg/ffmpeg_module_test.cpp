#include "media/ffmpeg/ffmpeg_module.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/kernel/float_control.h"
#include "media/ffmpeg/ffmpeg_library_set.h"

namespace zt::test {
namespace {

bool allMasked(const host::FloatControl& control) {
    return (control.x87ControlWord & host::x87ExceptionMasks) == host::x87ExceptionMasks &&
           (control.sseControl & host::sseExceptionMasks) == host::sseExceptionMasks;
}

TEST(FFmpegModule, FloatingPointExceptionsAreMaskedFromStartToEnd) {
    EXPECT_TRUE(allMasked(host::currentFloatControl()));
    // The running set is kept for the tests after this one.
    FFmpegLibrarySet* running = ffmpegLibraries;
    running->addRef();
    stopFFmpegModule();
    EXPECT_EQ(ffmpegLibraries, nullptr);
    const host::FloatControl outside = host::currentFloatControl();

    // Division by zero traps before the start; the module masks it and puts it back at its end.
    const host::FloatControl trapping{static_cast<uint16_t>(outside.x87ControlWord & ~0x0004),
                                      outside.sseControl & ~0x0200u};
    host::setFloatControl(trapping);
    startFFmpegModule();
    const host::FloatControl inside = host::currentFloatControl();
    EXPECT_NE(ffmpegLibraries, nullptr);
    stopFFmpegModule();
    const host::FloatControl after = host::currentFloatControl();

    host::setFloatControl(outside);
    startFFmpegModule();
    RefCountedObject::free(std::exchange(ffmpegLibraries, running));
    EXPECT_TRUE(allMasked(inside));
    EXPECT_EQ(after.x87ControlWord, trapping.x87ControlWord);
    EXPECT_EQ(after.sseControl & host::sseExceptionMasks, trapping.sseControl & host::sseExceptionMasks);
}

} // namespace
} // namespace zt::test

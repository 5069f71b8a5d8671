/*
 * Ties the library set's life to the floating-point state: start masks the exceptions before
 * making the set, and stop restores the saved state last.
 */
#include "media/ffmpeg/ffmpeg_module.h"

#include "host/kernel/float_control.h"
#include "media/ffmpeg/ffmpeg_library_set.h"

namespace zt {

namespace {

host::FloatControl savedFloatControl{};

} // namespace

void startFFmpegModule() {
    savedFloatControl = host::maskFloatExceptions();
    ffmpegLibraries = FFmpegLibrarySet::create().detach();
}

void stopFFmpegModule() {
    RefCountedObject::free(ffmpegLibraries);
    ffmpegLibraries = nullptr;
    host::setFloatControl(savedFloatControl);
}

} // namespace zt

#include "media/modules.h"

#include "media/core/media_registry.h"
#include "media/ffmpeg/ffmpeg_module.h"
#include "media/ffmpeg/hardware_decoding.h"

namespace zt {

const ModuleList& mediaModules() {
    static const ModuleList modules{
        {"ffmpeg libraries", startFFmpegModule, stopFFmpegModule},
        // Ends before the libraries' module: the shared device goes while FFmpeg is still set up.
        {"ffmpeg hardware", nullptr, releaseHardwareDecoding},
        {"media registry", startMediaRegistryModule, stopMediaRegistryModule},
    };
    return modules;
}

} // namespace zt

#include "media/modules.h"

#include "media/audio/streams/audio_stream_manager.h"
#include "media/ffmpeg/ffmpeg_module.h"
#include "media/ffmpeg/hardware_decoding.h"

namespace zt {

const ModuleList& mediaModules() {
    static const ModuleList modules{
        {"ffmpeg libraries", startFFmpegModule, stopFFmpegModule},
        // Ends before the libraries' module: the shared device goes while FFmpeg is still set up.
        {"ffmpeg hardware", nullptr, releaseHardwareDecoding},
        {"audio streams", startAudioStreamModule, stopAudioStreamModule},
    };
    return modules;
}

} // namespace zt

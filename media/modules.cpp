#include "media/modules.h"

#include "media/animation/animated_image.h"
#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/ffmpeg/ffmpeg_audio_module.h"
#include "media/audio/mpg123/mpg123_source.h"
#include "media/audio/output/sound_device.h"
#include "media/audio/output/timer_thread.h"
#include "media/audio/playback/sound_manager.h"
#include "media/audio/streams/audio_stream_manager.h"
#include "media/audio/worker/audio_worker_thread.h"
#include "media/core/media_registry.h"
#include "media/ffmpeg/ffmpeg_module.h"
#include "media/ffmpeg/hardware_decoding.h"
#include "media/video/video_object.h"

namespace zt {

const ModuleList& mediaModules() {
    static const ModuleList modules{
        {"ffmpeg libraries", startFFmpegModule, stopFFmpegModule},
        // Ends before the libraries' module: the shared device goes while FFmpeg is still set up.
        {"ffmpeg hardware", nullptr, releaseHardwareDecoding},
        // The sound log: made before, and released after, everything of the sound system.
        {"ffmpeg audio", startFFmpegAudioModule, stopFFmpegAudioModule},
        // The sound library's create function, then the output-device hook; the shared hidden
        // window goes with the latter.
        {"sound timer", startSoundTimerModule, stopSoundTimerModule},
        {"sound output", startSoundOutputModule, stopSoundOutputModule},
        {"audio streams", startAudioStreamModule, stopAudioStreamModule},
        // Ends before the streams: instances that the worker still holds close their sources.
        {"audio worker", startAudioWorkerModule, stopAudioWorkerModule},
        {"media registry", startMediaRegistryModule, stopMediaRegistryModule},
        // The factories of openMediaObject: animated pictures go in front of video.
        {"video objects", startVideoObjectModule, stopVideoObjectModule},
        {"animated pictures", startAnimatedImageModule, stopAnimatedImageModule},
        {"mpg123", startMpg123Module, stopMpg123Module},
        // Ends first: the decoder libraries go before the stream hooks they were given.
        {"audio decoders", startAudioDecoderModule, stopAudioDecoderModule},
        {"sound manager", startSoundManagerModule, stopSoundManagerModule},
    };
    return modules;
}

} // namespace zt

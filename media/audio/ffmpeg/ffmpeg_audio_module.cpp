/*
 * Holds one process-wide sound log between start and stop; stopping clears the pointer as it frees
 * the log, so later use trips the assertion.
 */
#include "media/audio/ffmpeg/ffmpeg_audio_module.h"

#include <utility>

#include "foundation/core/assert.h"

namespace zt {

namespace {

Logger* soundLogger = nullptr;

} // namespace

Logger& soundLog() {
    ZT_ASSERT(soundLogger != nullptr, "the FFmpeg audio module has not started");
    return *soundLogger;
}

void startFFmpegAudioModule() {
    soundLogger = new Logger;
}

void stopFFmpegAudioModule() {
    RefCountedObject::free(std::exchange(soundLogger, nullptr));
}

} // namespace zt

#pragma once
// Every call of the sound output is written to the sound log before it is made and, with its
// result, after it returns, so that a log from a machine whose sound hangs or fails shows where.
#include <cstdint>
#include <utility>

#include "foundation/core/types.h"
#include "media/audio/ffmpeg/ffmpeg_audio_module.h"
#include "media/media_texts.h"

namespace zt {

template <typename Call> int32_t loggedSoundCall(const char16_t* name, Call&& call) {
    soundLog().log(String(mediaTexts::logSoundCall) + name);
    const int32_t result = std::forward<Call>(call)();
    soundLog().logInt(String(mediaTexts::logSoundResult) + name + mediaTexts::logSoundResultCode, result, String());
    return result;
}

} // namespace zt

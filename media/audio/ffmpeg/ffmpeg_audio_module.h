#pragma once
// The module of the FFmpeg audio decoder. Its start makes the sound log, the log of its own
// that the sound system writes a line to before and after each call of the sound output; its
// end releases it.
#include "foundation/logging/logging.h"

namespace zt {

// A plain Logger: it drops its lines unless its line output is set. A broken contract outside
// the module's lifetime.
Logger& soundLog();

void startFFmpegAudioModule();
void stopFFmpegAudioModule();

} // namespace zt

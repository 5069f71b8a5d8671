/*
 * Defines the process-wide progress hook, which starts empty, so reports do nothing until one is
 * stored.
 */
#include "media/audio/worker/audio_progress.h"

namespace zt {

std::atomic<AudioProgressHook> audioProgressHook{nullptr};

} // namespace zt

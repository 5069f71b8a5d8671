#pragma once
// Whether FFmpeg can be used: decided by loading the libraries once. The libraries are the
// system's; the data folder only decides when a failed check is tried again.
#include "foundation/core/types.h"

namespace zt {

// Written by the application shell.
extern String mediaDataFolder;

struct MediaAvailability {
    bool checked = false;
    bool available = false;
    String lastCheckedFolder;
};
// The check's state: once available, FFmpeg stays available for the rest of the run.
extern MediaAvailability mediaAvailability;

// Loads the libraries of mediaTexts::ffmpegLoadMask on the first call; later calls answer at
// once, except that a failed check is repeated when mediaDataFolder has changed since.
bool isMediaAvailable();

} // namespace zt

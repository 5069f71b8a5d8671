/*
 * Caches the outcome of loading the libraries, and follows a successful load with the hardware
 * setup when that is wanted.
 */
#include "media/ffmpeg/media_availability.h"

#include "foundation/core/assert.h"
#include "media/ffmpeg/ffmpeg_library_set.h"
#include "media/ffmpeg/hardware_decoding.h"
#include "media/media_texts.h"

namespace zt {

String mediaDataFolder;
MediaAvailability mediaAvailability;

bool isMediaAvailable() {
    MediaAvailability& a = mediaAvailability;
    if (a.checked && (a.available || mediaDataFolder == a.lastCheckedFolder)) return a.available;
    a.lastCheckedFolder = mediaDataFolder;
    a.checked = true;
    ZT_ASSERT(ffmpegLibraries, "FFmpeg availability asked before the FFmpeg module started");
    a.available = ffmpegLibraries->loadLibraries(mediaTexts::ffmpegLoadMask);
    // The result is already stored at this point, so the isMediaAvailable call inside
    // setupHardwareDecoding returns at once instead of loading again.
    if (a.available && mediaTexts::hardwareDecodingWanted) setupHardwareDecoding();
    return a.available;
}

} // namespace zt

#pragma once
// Probing a sound source once, before it plays: RIFF/WAVE files (PCM, IEEE float, MS ADPCM and
// MP3 inside WAV) and MP3 files are read here; every other source goes to the fallback probe
// hook, which asks the external decoder libraries and FFmpeg. All stream access goes through the
// audio stream manager. Damaged or hostile input gives false, never an exception.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/audio/format/audio_format_info.h"

namespace zt {

// Recognises a source that the probes here do not; null until the decoders' module sets it.
using FallbackProbeHook = bool (*)(Stream* stream, const String& extension, AudioFormatInfo& info);
extern FallbackProbeHook fallbackProbeHook;

class AudioFormatProbe : public RefCountedObject {
public:
    // Clears all of info, then: a RIFF file through readWavHeader (the fallback probe when that
    // fails), a file with an MP3 extension through probeMp3, anything else through the fallback
    // probe. The extension is the source name's, with its dot. False for a null stream.
    bool probeAudioFormat(Stream* stream, const String& extension, AudioFormatInfo& info);
    // The chunks of a RIFF/WAVE file up to its data chunk. A format whose fields would make the
    // player divide by zero or overflow is refused like an unsupported one.
    bool readWavHeader(Stream& stream, AudioFormatInfo& info);
    // The first two consecutive frames, the VBR header and the ID3 tags of MP3 data.
    // bitsPerSecond is 0 for a plain MP3 file and 8 times the byte rate for MP3 inside WAV.
    bool probeMp3(Stream& stream, AudioFormatInfo& info, uint64_t bitsPerSecond);
};

// What a voice calls: a fresh probe runs probeAudioFormat.
bool probeAudioFormat(Stream* stream, const String& extension, AudioFormatInfo& info);

} // namespace zt

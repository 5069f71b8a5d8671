#pragma once
// Which decoder plays a probed source, by its type code, and the fallback probe that recognises
// the sources of the external decoder libraries and of FFmpeg.
// The decoders' module sets both hooks, keeping what was set before.
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "media/audio/decoders/audio_decoder.h"
#include "media/audio/format/audio_format_info.h"

namespace zt {

// Makes the decoder for a probed source; null when none can be made.
using AudioDecoderFactoryHook = Ref<AudioDecoder> (*)(Stream* stream, const String& name, const AudioFormatInfo& info);
extern AudioDecoderFactoryHook audioDecoderFactoryHook;

// The format FFmpeg sources are decoded to (type code 10).
extern WaveFormat standardOutputFormat;
// MP3 sources go to the FFmpeg decoder rather than libmpg123.
extern bool mp3ThroughFFmpeg;

// Types 1 and 3: the raw WAV decoder; 2: ADPCM; 4: MP3 (as 10 when mp3ThroughFFmpeg); 5 to 8:
// the external library of that slot, or as 10 when the slot is empty; 10: FFmpeg, null when
// FFmpeg is not available. Any other code is a broken contract.
Ref<AudioDecoder> audioDecoderForFormat(Stream* stream, const String& name, const AudioFormatInfo& info);

// The libraries of types 7, 6, 5 and 8, in that order, asked about a source whose extension is
// theirs (ignoring case and a query part): the first that takes it gives the type code. Then
// FFmpeg: a source it opens with an audio stream is type 10.
bool probeByExtension(Stream* stream, const String& extension, AudioFormatInfo& info);

// Sets the factory and fallback probe hooks; the end puts the previous ones back and frees the
// decoder libraries.
void startAudioDecoderModule();
void stopAudioDecoderModule();

} // namespace zt

/*
 * Links probing to decoding through the type code: probeByExtension writes it into the format
 * info, and audioDecoderForFormat later picks the decoder class by it. Both are reached through
 * global hooks, which the start function installs while keeping the earlier ones for the stop
 * function. FFmpeg is the last resort on both sides, when no library takes the source and when a
 * library's slot is empty.
 */
#include "media/audio/decoders/decoder_factory.h"

#include <string>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/text/utf16.h"
#include "media/audio/decoders/acm_decoder.h"
#include "media/audio/decoders/decoder_library.h"
#include "media/audio/decoders/mp3_decoder.h"
#include "media/audio/decoders/plugin_decoder.h"
#include "media/audio/ffmpeg/ffmpeg_audio_decoder.h"
#include "media/audio/format/audio_format_probe.h"
#include "media/audio/streams/audio_stream_manager.h"
#include "media/media_texts.h"

namespace zt {

AudioDecoderFactoryHook audioDecoderFactoryHook = nullptr;

// Block size and byte rate follow from the other values, multiplied before the division by 8:
// 44100 Hz, 2 channels and 16 bits would give 176400 bytes per second and blocks of 4.
WaveFormat standardOutputFormat{
    waveFormatPcm,
    mediaTexts::standardOutputChannels,
    mediaTexts::standardOutputRate,
    mediaTexts::standardOutputRate* mediaTexts::standardOutputChannels* mediaTexts::standardOutputBits / 8,
    mediaTexts::standardOutputChannels* mediaTexts::standardOutputBits / 8,
    mediaTexts::standardOutputBits,
    0,
};

// Read each time an MP3 decoder is made, so a change affects later decoders and not those already
// playing.
bool mp3ThroughFFmpeg = mediaTexts::mp3ThroughFFmpegDefault;

namespace {

AudioDecoderFactoryHook previousFactoryHook = nullptr;
FallbackProbeHook previousProbeHook = nullptr;

struct LibraryExtension {
    uint8_t typeCode;
    const char16_t* extension;
};

// One row per extension, so a library with two extensions has two rows; probing walks the rows
// from first to last.
constexpr LibraryExtension libraryExtensions[] = {
    {audioTypeLibrary7, mediaTexts::decoder7Extensions[0]}, {audioTypeLibrary7, mediaTexts::decoder7Extensions[1]},
    {audioTypeLibrary6, mediaTexts::decoder6Extension},     {audioTypeLibrary5, mediaTexts::decoder5Extension},
    {audioTypeLibrary8, mediaTexts::decoder8Extension},
};

} // namespace

Ref<AudioDecoder> audioDecoderForFormat(Stream*, const String& name, const AudioFormatInfo& info) {
    switch (info.typeCode) {
    case audioTypePcmWav:
    case audioTypeFloatWav:
        return makeRef<AudioDecoder>();
    case audioTypeAdpcmWav:
        return makeRef<AcmDecoder>();
    case audioTypeMp3:
        if (mp3ThroughFFmpeg) return createFFmpegAudioDecoder(name);
        return makeRef<Mp3Decoder>(name);
    case audioTypeLibrary5:
    case audioTypeLibrary6:
    case audioTypeLibrary7:
    case audioTypeLibrary8:
        // The library is looked up again by the type code here, because the probe result carries
        // only the code and no pointer.
        if (DecoderLibrary* library = decoderLibrary(info.typeCode)) return makeRef<PluginDecoder>(library);
        return createFFmpegAudioDecoder(name);
    case audioTypeFFmpeg:
        return createFFmpegAudioDecoder(name);
    default:
        ZT_FAIL("no audio decoder for type code " + std::to_string(info.typeCode));
    }
}

bool probeByExtension(Stream* stream, const String& extension, AudioFormatInfo& info) {
    const String plain = stripQueryPart(extension);
    for (const LibraryExtension& candidate : libraryExtensions) {
        if (!sameTextIgnoringCase(plain, candidate.extension)) continue;
        DecoderLibrary* library = decoderLibrary(candidate.typeCode);
        // An empty slot or a library that refuses the source does not end the search: later rows
        // with the same extension still get their turn, then FFmpeg.
        if (library && library->probe(stream, info)) {
            // Set after the probe, so the table's code stands whatever the library wrote into
            // info.
            info.typeCode = candidate.typeCode;
            return true;
        }
    }
    return probeFFmpegAudio(stream, plain, info);
}

void startAudioDecoderModule() {
    // Starts and stops must come in pairs: a second start in a row would save this module's own
    // functions as the previous ones, and the earlier hooks would be lost.
    previousFactoryHook = std::exchange(audioDecoderFactoryHook, audioDecoderForFormat);
    previousProbeHook = std::exchange(fallbackProbeHook, probeByExtension);
}

void stopAudioDecoderModule() {
    unloadDecoderLibraries();
    audioDecoderFactoryHook = previousFactoryHook;
    fallbackProbeHook = previousProbeHook;
}

} // namespace zt

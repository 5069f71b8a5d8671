// Plays arbitrary bytes the way a playback instance plays a source: probed as a WAV and as an
// MP3 file, then decoded by the decoder the factory makes (raw WAV data, MS ADPCM through the
// conversion streams, MP3 through libmpg123, and FFmpeg for what only the fallback probe takes)
// with a seek and block after block to the end. Anything that escapes (a crash, a hang, a broken
// contract, a sanitizer report) fails.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/media_fuzz_support.h"
#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/format/audio_format_probe.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startMediaModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    auto stream = zt::fuzz::streamOf(data, size);
    for (const char16_t* extension : {u".wav", u".mp3"}) {
        zt::AudioFormatInfo info;
        if (!zt::probeAudioFormat(stream.get(), extension, info)) continue;
        zt::Ref<zt::AudioDecoder> decoder = zt::audioDecoderForFormat(stream.get(), extension, info);
        if (!decoder) continue;
        decoder->setSourceStream(stream.get());
        if (!decoder->open(info)) continue;
        decoder->seek(info.durationMs / 2);
        decoder->seek(0);
        // Each call delivers its bytes whatever the source holds: a bounded number of them.
        for (int calls = 0; calls < 4096 && decoder->decode(4096); ++calls) decoder->outputBuffer().consume(4096);
    }
    return 0;
}

// Feeds arbitrary bytes to the audio format probe, as a WAV source and as an MP3 source, the way
// a voice probes its source once before it plays; what neither takes goes to the fallback probe
// and FFmpeg. Anything that escapes (a crash, a hang, a broken contract, a sanitizer report)
// fails.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/media_fuzz_support.h"
#include "media/audio/format/audio_format_probe.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startMediaModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    auto stream = zt::fuzz::streamOf(data, size);
    for (const char16_t* extension : {u".wav", u".mp3"}) {
        zt::AudioFormatInfo info;
        zt::probeAudioFormat(stream.get(), extension, info);
    }
    return 0;
}

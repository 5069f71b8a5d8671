/*
 * Checks which decoder class the factory makes for a type code, and that the hooks and defaults
 * are in place. The choice also depends on global state, namely the mp3ThroughFFmpeg switch, the
 * library slots and the current library loader, so the order of steps within a test matters.
 */
#include "media/audio/decoders/decoder_factory.h"

#include <gtest/gtest.h>

#include "media/audio/decoders/acm_decoder.h"
#include "media/audio/decoders/mp3_decoder.h"
#include "media/audio/decoders/plugin_decoder.h"
#include "media/audio/ffmpeg/ffmpeg_audio_decoder.h"
#include "media/audio/format/audio_format_probe.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/fake_decoder_library.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// Only the type code is filled in. The stream is null because these tests make decoders without
// opening them.
Ref<AudioDecoder> decoderFor(uint8_t typeCode) {
    AudioFormatInfo info{};
    info.typeCode = typeCode;
    return audioDecoderForFormat(nullptr, u"source", info);
}

TEST(DecoderFactory, TheModuleSetsBothHooks) {
    EXPECT_EQ(audioDecoderFactoryHook, audioDecoderForFormat);
    EXPECT_EQ(fallbackProbeHook, probeByExtension);
    EXPECT_TRUE(sameWaveFormat(standardOutputFormat, pcmWaveFormat(48000, 2, 16)));
    EXPECT_FALSE(mp3ThroughFFmpeg);
}

TEST(DecoderFactory, TheTypeCodeChoosesTheDecoder) {
    for (uint8_t raw : {audioTypePcmWav, audioTypeFloatWav}) {
        Ref<AudioDecoder> decoder = decoderFor(raw);
        ASSERT_TRUE(decoder);
        // The class name is compared because a dynamic_cast to AudioDecoder, the type decoderFor
        // returns, would succeed for whichever decoder was made.
        EXPECT_EQ(decoder->className(), "AudioDecoder");
    }
    EXPECT_NE(dynamic_cast<AcmDecoder*>(decoderFor(audioTypeAdpcmWav).get()), nullptr);
    EXPECT_NE(dynamic_cast<Mp3Decoder*>(decoderFor(audioTypeMp3).get()), nullptr);
    EXPECT_NE(dynamic_cast<FFmpegAudioDecoder*>(decoderFor(audioTypeFFmpeg).get()), nullptr);
    // The switch is global and has to be put back for later tests. The check between is an EXPECT,
    // which does not leave the function, so the reset is reached even if it fails.
    mp3ThroughFFmpeg = true;
    EXPECT_NE(dynamic_cast<FFmpegAudioDecoder*>(decoderFor(audioTypeMp3).get()), nullptr);
    mp3ThroughFFmpeg = false;
    // Type 9 does not exist; 0 plays nothing.
    EXPECT_ASSERTION(decoderFor(9), "type code 9");
    EXPECT_ASSERTION(decoderFor(audioTypeNone), "type code 0");
}

TEST(DecoderFactory, LibraryTypesNeedTheirSlotFilledElseGoToFFmpeg) {
    // FFmpeg is found with the system's loader, before the fake one that knows the library alone.
    ASSERT_TRUE(decoderFor(audioTypeFFmpeg));
    host::FakeLibraryLoader loader;
    loader.addLibrary(u"libfake.so", fakeDecoderEntries());
    // Declared after the loader it points to, so it is destroyed first and the loader outlives its
    // use.
    LoaderScope scope(&loader);
    // Each type is checked before and after its own slot is filled. Filling the slot for one type
    // must therefore not affect the next, which still has to go to FFmpeg.
    for (uint8_t type : {audioTypeLibrary5, audioTypeLibrary6, audioTypeLibrary7, audioTypeLibrary8}) {
        // An empty slot leaves the source to FFmpeg.
        EXPECT_NE(dynamic_cast<FFmpegAudioDecoder*>(decoderFor(type).get()), nullptr) << int{type};
        setDecoderLibrary(type, std::make_unique<DecoderLibrary>(u"/d/libfake.so"));
        EXPECT_NE(dynamic_cast<PluginDecoder*>(decoderFor(type).get()), nullptr) << int{type};
    }
}

} // namespace
} // namespace zt::test

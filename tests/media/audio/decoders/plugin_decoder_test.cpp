/*
 * Checks PluginDecoder, which leaves the decoding to an external library, with two kinds of
 * library in slot 6. One is a real shared library that reads "ZTPC" files through the stream
 * hooks; the other is the in-process fake, whose decode entry a test can replace. The slot has to
 * be filled before a decoder is opened and emptied only after that decoder is gone, because
 * closing it calls into the library.
 */
#include "media/audio/decoders/plugin_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/files/paths.h"
#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/worker/audio_progress.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/decoder_fixtures.h"
#include "tests/media/audio/decoders/fake_decoder_library.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

const String testLibrary = u"" ZT_TEST_DECODER;
const String testLibraryWithoutSeek = u"" ZT_TEST_DECODER_WITHOUT_SEEK;

// The test library's format: "ZTPC", channels, rate, then 16-bit samples.
Bytes ztpcFile(uint16_t channels, uint32_t rate, const Bytes& samples) {
    Bytes file;
    putText(file, "ZTPC");
    put16(file, channels);
    put32(file, rate);
    putBytes(file, samples);
    return file;
}

Bytes numbered(std::size_t n) {
    Bytes bytes(n);
    // 13 is odd, so 256 successive bytes all differ, and samples shifted by less than that are
    // noticed.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

std::atomic<int> progressCalls{0};

class PluginDecoding : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loadDecoderLibrary6(testLibrary)); }
    // Locals of the test body are destroyed before this runs, so the decoder is closed while the
    // library's code is still loaded.
    void TearDown() override { unloadDecoderLibraries(); }
};

TEST_F(PluginDecoding, ALibraryBuiltForTheTestsDecodesThroughTheHooks) {
    // 500 stereo frames at 1000 Hz: half a second.
    const Bytes samples = numbered(2000);
    Ref<MemoryStream> stream = streamOf(ztpcFile(2, 1000, samples));
    AudioFormatInfo info{};
    progressCalls = 0;
    audioProgressHook = [](int32_t, int32_t) { ++progressCalls; };
    Ref<AudioDecoder> decoder = openDecoder(stream.get(), u".FLAC", info);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(info.typeCode, audioTypeLibrary6);
    EXPECT_EQ(info.durationMs, 500u);
    EXPECT_EQ(info.dataOffset, 10u);
    EXPECT_TRUE(sameWaveFormat(info.waveFormat, pcmWaveFormat(1000, 2, 16)));
    auto* plugin = dynamic_cast<PluginDecoder*>(decoder.get());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->hasLibraryDecoder());
    EXPECT_FALSE(decoder->hasConverter());

    // Each decode call of the library gives 1000 bytes, written in two parts.
    EXPECT_TRUE(decoder->decode(1500));
    // 1500 bytes take two library calls, which give 2000. The hook counts those calls, not the
    // four writes they make.
    EXPECT_EQ(progressCalls, 2);
    EXPECT_EQ(takeOutput(*decoder), Bytes(samples.begin(), samples.begin() + 2000));
    EXPECT_FALSE(decoder->decode(4));
    audioProgressHook = nullptr;

    // The library writes back where it went: frame 300, then the last frame for a time past it.
    decoder->seek(300);
    EXPECT_EQ(decoder->positionMs(), 300);
    EXPECT_EQ(decoder->outputBuffer().length(), 0u);
    EXPECT_TRUE(decoder->decode(8));
    EXPECT_EQ(takeOutput(*decoder, 8), Bytes(samples.begin() + 1200, samples.begin() + 1208));
    // Frame 300 began at byte 1200, so the library gave the last 800 bytes and 792 are still
    // buffered. The seek must drop them, or the next decode would succeed. 900 ms is held to frame
    // 500, the end of the data, where nothing is left to read.
    decoder->seek(900);
    EXPECT_EQ(decoder->positionMs(), 500);
    EXPECT_FALSE(decoder->decode(8));
}

TEST_F(PluginDecoding, ASourceTheLibraryRefusesEndsAtTheFirstDecode) {
    Ref<MemoryStream> stream = streamOf(Bytes(100, 7));
    AudioFormatInfo info{};
    info.typeCode = audioTypeLibrary6;
    info.waveFormat = pcmWaveFormat(1000, 2, 16);
    Ref<AudioDecoder> decoder = audioDecoderForFormat(stream.get(), u"x.flac", info);
    decoder->setSourceStream(stream.get());
    // Without "ZTPC" at the start the library's open returns null, yet the decoder itself opens.
    // The failure shows at decode, as false with silence in the output.
    ASSERT_TRUE(decoder->open(info));
    EXPECT_FALSE(dynamic_cast<PluginDecoder&>(*decoder).hasLibraryDecoder());
    decoder->seek(10);
    EXPECT_FALSE(decoder->decode(16));
    EXPECT_EQ(takeOutput(*decoder), Bytes(16, 0));
}

TEST(PluginLibraries, ALibraryWithoutItsSeekEntryIsNotUsable) {
    // Run without the PluginDecoding fixture: with slot 6 already filled, the load would answer
    // true and keep the library it had.
    EXPECT_FALSE(loadDecoderLibrary6(testLibraryWithoutSeek));
    EXPECT_EQ(decoderLibrary(6), nullptr);
    EXPECT_TRUE(DecoderLibrary(testLibrary).usable());
    // Its file name alone names no library.
    EXPECT_FALSE(DecoderLibrary(extractFileName(testLibrary)).usable());
    EXPECT_FALSE(loadDecoderLibrary6(extractFileName(testLibrary)));
}

class FakePluginDecoding : public ::testing::Test {
protected:
    void SetUp() override {
        loader.addLibrary(u"libfake.so", fakeDecoderEntries());
        ASSERT_TRUE(loadDecoderLibrary6(u"/d/libfake.so"));
    }
    Ref<AudioDecoder> openFake(const WaveFormat& format) {
        info.typeCode = audioTypeLibrary6;
        info.waveFormat = format;
        Ref<AudioDecoder> decoder = audioDecoderForFormat(stream.get(), u"x.flac", info);
        decoder->setSourceStream(stream.get());
        EXPECT_TRUE(decoder->open(info));
        return decoder;
    }
    host::FakeLibraryLoader loader;
    // Declared after the loader, so it is destroyed first and empties the slots while the loader
    // still exists. It is also in place before SetUp loads the library.
    LoaderScope scope{&loader};
    Ref<MemoryStream> stream = streamOf(Bytes(100, 7));
    AudioFormatInfo info{};
};

TEST_F(FakePluginDecoding, NothingUnwindsIntoTheLibrary) {
    Ref<AudioDecoder> decoder = openFake(pcmWaveFormat(1000, 2, 16));
    // More than the buffer can count: memory it cannot have, raised once the library returned.
    bool returned = false;
    fakeDecoder.decode = [&] {
        // The exception has to be held back while the library is on the call stack: write returns
        // normally, and decode raises it afterwards.
        fakeDecoder.write(fakeDecoder.output, nullptr, UINT32_MAX);
        returned = true;
    };
    EXPECT_THROW(decoder->decode(16), std::bad_alloc);
    EXPECT_TRUE(returned);
    // A broken contract met in a stream hook, likewise.
    returned = false;
    fakeDecoder.decode = [&] {
        uint8_t byte = 0;
        EXPECT_EQ(fakeDecoder.hooks->read64(fakeDecoder.stream, &byte, maxHookReadCount + 1), -1);
        returned = true;
    };
    EXPECT_ASSERTION(decoder->decode(16), "read count");
    EXPECT_TRUE(returned);
    decoder.reset();
    EXPECT_EQ(fakeDecoder.closes, 1);
}

TEST_F(FakePluginDecoding, SixteenBitSamplesAreConvertedToAReportedEightBitFormat) {
    Ref<AudioDecoder> decoder = openFake(pcmWaveFormat(8000, 1, 8));
    EXPECT_TRUE(decoder->hasConverter());
    EXPECT_TRUE(sameWaveFormat(decoder->outputBuffer().format, pcmWaveFormat(8000, 1, 8)));
    fakeDecoder.decode = [] {
        // An 8-bit sample is the high byte plus 128: 0x4000 is 64 x 256 and gives 192, -0x4000
        // gives 64, and 0x7F00 gives 255. The final 0 is still held by the converter, so the
        // output starts with 128 instead.
        const int16_t samples[4] = {0x4000, -0x4000, 0x7F00, 0};
        fakeDecoder.write(fakeDecoder.output, samples, sizeof(samples));
    };
    EXPECT_TRUE(decoder->decode(4));
    // One frame behind, on the 8-bit scale.
    EXPECT_EQ(takeOutput(*decoder), (Bytes{128, 128 + 64, 128 - 64, 128 + 127}));
}

} // namespace
} // namespace zt::test

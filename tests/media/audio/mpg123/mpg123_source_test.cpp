/*
 * Decodes a short MP3 clip through Mpg123Source and checks format, length, block reads, seeking
 * and closing against the clip's known sample count. A caller opens the source on a stream, then
 * calls read() until ended() and takes decodedBytes() after each call, because the block that
 * reports the end still carries sound. Sources that failed to open or were closed refuse to read.
 */
#include "media/audio/mpg123/mpg123_source.h"

#include <gtest/gtest.h>

#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// 1.2 seconds of a 440 Hz tone, mono at 44.1 kHz, encoded by lame at 64 kbit/s.
constexpr int64_t lameSamples = 52920;

TEST(Mpg123Source, OpensAtTheStreamsFormatWithItsExactLength) {
    Ref<Stream> stream = openClip(u"tone_lame_44k.mp3");
    Ref<Mpg123Source> source = makeRef<Mpg123Source>();
    ASSERT_TRUE(source->open(stream.get(), u"tone_lame_44k.mp3"));
    EXPECT_EQ(source->sampleRate(), 44100);
    EXPECT_EQ(source->channels(), 1);
    EXPECT_EQ(source->bytesPerSample(), 2);
    EXPECT_EQ(source->bitrate(), 64);
    EXPECT_EQ(source->length(), lameSamples);
    EXPECT_EQ(source->durationMs(), 1200);
    // One MPEG-1 Layer III frame is 1152 samples, here mono at two bytes each, so a block has room
    // for at least a whole frame.
    EXPECT_GE(source->outputBlock(), 1152 * 2);
    // The scan's cache is gone once the stream is open.
    EXPECT_FALSE(source->adapter()->cached());
}

TEST(Mpg123Source, TheLastBlockComesWithTheEndAndAnEmptyOneAfterIt) {
    Ref<Stream> stream = openClip(u"tone_lame_44k.mp3");
    Ref<Mpg123Source> source = makeRef<Mpg123Source>();
    ASSERT_TRUE(source->open(stream.get(), u"tone"));
    int64_t bytes = 0;
    int32_t reads = 0;
    // The cap of 1000 reads turns a source that never reports its end into a failed assertion
    // below instead of a hang.
    while (!source->ended() && reads++ < 1000) {
        ASSERT_TRUE(source->read());
        bytes += static_cast<int64_t>(source->decodedBytes());
    }
    ASSERT_TRUE(source->ended());
    // The encoder's padding is cut from the last frame, which came with the end.
    EXPECT_GT(source->decodedBytes(), 0u);
    EXPECT_LT(source->decodedBytes(), static_cast<uint64_t>(source->outputBlock()));
    EXPECT_EQ(bytes, lameSamples * 2);
    EXPECT_EQ(source->samplePosition(), lameSamples);
    // Reading past the end still succeeds, with zero bytes, so callers must tell the end from a
    // failure by ended() and not by the result of read().
    EXPECT_TRUE(source->read());
    EXPECT_TRUE(source->ended());
    EXPECT_EQ(source->decodedBytes(), 0u);
}

TEST(Mpg123Source, SeeksByTime) {
    Ref<Stream> stream = openClip(u"tone_lame_44k.mp3");
    Ref<Mpg123Source> source = makeRef<Mpg123Source>();
    ASSERT_TRUE(source->open(stream.get(), u"tone"));
    ASSERT_TRUE(source->read());
    ASSERT_TRUE(source->seekMs(1000));
    EXPECT_EQ(source->samplePosition(), 44100);
    int64_t bytes = 0;
    for (int32_t reads = 0; !source->ended() && reads < 1000; ++reads) {
        ASSERT_TRUE(source->read());
        bytes += static_cast<int64_t>(source->decodedBytes());
    }
    // 1000 ms is sample 44100, which leaves 8820 samples or 17640 bytes. The exact count shows
    // that the seek lands on the sample, not on a frame boundary, and that nothing decoded before
    // it is delivered again.
    EXPECT_EQ(bytes, (lameSamples - 44100) * 2);
}

TEST(Mpg123Source, StreamsWithoutMp3DataDoNotOpen) {
    // No bytes, zeros without a sync pattern, and 0xFF bytes, which do match the sync bits but
    // give the invalid bitrate index 15.
    for (const Bytes& bytes : {Bytes{}, Bytes(5000, 0), Bytes(300, 0xFF)}) {
        SCOPED_TRACE(bytes.size());
        Ref<MemoryStream> stream = streamOf(bytes);
        Ref<Mpg123Source> source = makeRef<Mpg123Source>();
        LogRecorder log;
        EXPECT_FALSE(source->open(stream.get(), u"empty.mp3"));
        // The opening line is logged even when the open fails. The text stops before the thread
        // number, which varies between runs.
        EXPECT_TRUE(log.logged(u"MP3: opening empty.mp3 on thread "));
        // Nothing to read from a source that did not open.
        EXPECT_FALSE(source->read());
    }
}

TEST(Mpg123Source, ClosingForgetsTheStream) {
    Ref<Stream> stream = openClip(u"tone_lame_44k.mp3");
    Ref<Mpg123Source> source = makeRef<Mpg123Source>();
    ASSERT_TRUE(source->open(stream.get(), u"tone"));
    // One reference is the test's own; the other is held on behalf of the open source until
    // close() gives it up.
    EXPECT_EQ(stream->referenceCount(), 2);
    ASSERT_TRUE(source->read());
    source->close();
    EXPECT_EQ(stream->referenceCount(), 1);
    EXPECT_EQ(source->samplePosition(), 0);
    EXPECT_FALSE(source->read());
    // Even a seek to the start fails after close(), although the position reads 0.
    EXPECT_FALSE(source->seekSamples(0));
}

} // namespace
} // namespace zt::test

#include "media/audio/ffmpeg/ffmpeg_audio_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/decoders/mp3_decoder.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"
#include "media/media_texts.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/ffmpeg/ffmpeg_audio_fixtures.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

// The standard output format's bytes per second, and 10 ms of it: decoding to the end leaves out
// the last request, in which the source ended, so small requests lose little.
constexpr double outputBytesPerSecond = 48000 * 4;
constexpr uint32_t step = 1920;

// Every seek FFmpeg is asked for, passed on to the library.
struct SeekRecord {
    int stream;
    int64_t time;
};
std::vector<SeekRecord> seeksAsked;
decltype(FFmpegEntryTable::av_seek_frame) realSeek = nullptr;
int recordingSeek(AVFormatContext* format, int index, int64_t time, int flags) {
    seeksAsked.push_back({index, time});
    return realSeek(format, index, time, flags);
}

class FFmpegAudioDecoding : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
    // Probes and opens the clip through the factory, as a playback instance does.
    void open(const String& name, const String& extension) {
        stream = openClip(name);
        opened = openDecoder(stream.get(), extension, info);
        ASSERT_TRUE(opened);
        decoder = dynamic_cast<FFmpegAudioDecoder*>(opened.get());
        ASSERT_NE(decoder, nullptr);
    }

    Ref<Stream> stream;
    AudioFormatInfo info{};
    Ref<AudioDecoder> opened;
    FFmpegAudioDecoder* decoder = nullptr;
};

TEST_F(FFmpegAudioDecoding, TheFactoryDecodesOggToPcmOfTheSourcesLengthAndLevel) {
    open(u"tone_vorbis.ogg", u".ogg");
    EXPECT_EQ(info.typeCode, audioTypeFFmpeg);
    EXPECT_EQ(info.durationMs, 500u);
    EXPECT_TRUE(sameWaveFormat(info.waveFormat, standardOutputFormat));
    // FFmpeg's samples come in the format the source is played in.
    EXPECT_FALSE(decoder->hasConverter());
    EXPECT_TRUE(sameWaveFormat(decoder->outputBuffer().format, standardOutputFormat));
    EXPECT_TRUE(sameWaveFormat(decoder->decodedBuffer().format, standardOutputFormat));
    EXPECT_EQ(decoder->chunkSize(), 4096);

    const Bytes pcm = decodeToEnd(*decoder, step);
    EXPECT_NEAR(static_cast<double>(pcm.size()), 0.5 * outputBytesPerSecond, 0.5 * outputBytesPerSecond * 0.02);
    const StereoLevels levels = stereoLevels(pcm);
    EXPECT_NEAR(levels.left, toneLevel, toneLevel * 0.05);
    EXPECT_NEAR(levels.right, toneLevel, toneLevel * 0.05);
    EXPECT_NEAR(decoder->positionMs(), 500, 10);
}

TEST_F(FFmpegAudioDecoding, TheFallbackProbeRecognisesWhatFFmpegDecodes) {
    Ref<Stream> m4a = openClip(u"tone_aac.m4a");
    AudioFormatInfo found{};
    ASSERT_TRUE(probeByExtension(m4a.get(), u".m4a", found));
    EXPECT_EQ(found.typeCode, audioTypeFFmpeg);
    EXPECT_EQ(found.durationMs, 500u);
    EXPECT_TRUE(sameWaveFormat(found.waveFormat, standardOutputFormat));
    // The query part of the name is no part of the extension FFmpeg is given.
    ASSERT_TRUE(probeByExtension(m4a.get(), u".m4a?x=1", found));
    EXPECT_EQ(found.durationMs, 500u);

    // A file without sound, and bytes that FFmpeg opens for their extension alone but finds no
    // channels in.
    Ref<Stream> video = openClip(u"clip_h264.mp4");
    EXPECT_FALSE(probeByExtension(video.get(), u".mp4", found));
    Ref<MemoryStream> noise = streamOf(Bytes(64, 1));
    EXPECT_FALSE(probeByExtension(noise.get(), u".flac", found));
}

TEST_F(FFmpegAudioDecoding, SeekAsksTheStreamDecoderForMicroseconds) {
    EntryTableScope entries;
    realSeek = ffmpegEntryTable.av_seek_frame;
    ffmpegEntryTable.av_seek_frame = recordingSeek;
    seeksAsked.clear();
    open(u"tone_vorbis.ogg", u".ogg");
    ASSERT_TRUE(decoder->decode(4800));
    decoder->seek(1500);
    // The stream decoder's stream, and 1.5 s in its time base of 1/44100.
    ASSERT_FALSE(seeksAsked.empty());
    EXPECT_EQ(seeksAsked[0].stream, 0);
    EXPECT_EQ(seeksAsked[0].time, 66150);
    EXPECT_EQ(decoder->positionMs(), 1500);
    EXPECT_EQ(decoder->outputBuffer().length(), 0u);
    EXPECT_EQ(decoder->inputBuffer().length(), 0u);

    // Before anything was decoded the seek goes by the container's time, in microseconds.
    open(u"tone_vorbis.ogg", u".ogg");
    seeksAsked.clear();
    decoder->seek(1500);
    ASSERT_FALSE(seeksAsked.empty());
    EXPECT_EQ(seeksAsked[0].stream, -1);
    EXPECT_EQ(seeksAsked[0].time, 1'500'000);
}

TEST_F(FFmpegAudioDecoding, AfterASeekThePacketOfTheTimeIsPlayedFirst) {
    open(u"tone_vorbis.ogg", u".ogg");
    ASSERT_TRUE(decoder->decode(4800));
    decoder->seek(250);
    EXPECT_EQ(decoder->positionMs(), 250);
    // The packet the seek stopped at starts at most one packet (23 ms) after the time.
    EXPECT_GT(decoder->decodedBuffer().length(), 0u);
    const Bytes rest = decodeToEnd(*decoder, step);
    EXPECT_NEAR(static_cast<double>(rest.size()), 0.25 * outputBytesPerSecond, 0.03 * outputBytesPerSecond);

    // Back to the start: FFmpeg's Ogg reader, once sought, starts a packet (23 ms) later than
    // a fresh open does.
    decoder->seek(0);
    EXPECT_EQ(decoder->positionMs(), 0);
    const Bytes all = decodeToEnd(*decoder, step);
    EXPECT_NEAR(static_cast<double>(all.size()), 0.5 * outputBytesPerSecond, 0.03 * outputBytesPerSecond);
}

TEST_F(FFmpegAudioDecoding, ASeekFFmpegCannotDoStillMovesThePosition) {
    LogRecorder log;
    // One FLAC frame holds the whole clip: FFmpeg finds nothing to seek to inside it.
    open(u"tone_mono_22k.flac", u".flac");
    decoder->seek(60);
    EXPECT_TRUE(log.logged(mediaTexts::logSeekFailed));
    EXPECT_EQ(decoder->positionMs(), 60);
    // The decoder stays usable: what it gives is PCM of the clip, then the end.
    const Bytes pcm = decodeToEnd(*decoder, step);
    EXPECT_LE(static_cast<double>(pcm.size()), 0.1 * outputBytesPerSecond + step);
}

TEST_F(FFmpegAudioDecoding, BytesLeftInTheDecodedBufferStillCountAtTheEnd) {
    open(u"tone_flac.flac", u".flac");
    AudioStreamDecoder& streamDecoder = *decoder->streamDecoder();
    for (int32_t i = 0; i < 100 && !streamDecoder.demuxer().ended(); ++i) decoder->decodeChunk();
    ASSERT_TRUE(streamDecoder.demuxer().ended());
    // 60 ms at 48 kHz, copied as they are.
    EXPECT_EQ(decoder->decodedBuffer().length(), 2880u * 4);
    EXPECT_TRUE(decoder->decodeChunk());
    decoder->decodedBuffer().consume(decoder->decodedBuffer().length());
    EXPECT_FALSE(decoder->decodeChunk());
}

TEST_F(FFmpegAudioDecoding, Mp3SentToFFmpegPlaysAtTheFilesRate) {
    mp3ThroughFFmpeg = true;
    open(u"tone_lame_44k.mp3", u".mp3");
    mp3ThroughFFmpeg = false;
    // The probe read the file's own format, 44.1 kHz mono, which the instance plays: FFmpeg's
    // output is converted to it.
    EXPECT_TRUE(decoder->hasConverter());
    EXPECT_TRUE(sameWaveFormat(decoder->outputBuffer().format, pcmWaveFormat(44100, 1, 16)));
    const Bytes pcm = decodeToEnd(*decoder, 882);
    // The clip is 1.2 seconds long.
    EXPECT_NEAR(static_cast<double>(pcm.size()), 1.2 * 44100 * 2, 1.2 * 44100 * 2 * 0.03);
}

TEST_F(FFmpegAudioDecoding, ASourceWithoutSoundDoesNotOpen) {
    AudioFormatInfo any{};
    any.typeCode = audioTypeFFmpeg;
    any.waveFormat = standardOutputFormat;
    Ref<Stream> video = openClip(u"clip_h264.mp4");
    Ref<MemoryStream> noise = streamOf(Bytes(300, 0x5A));
    for (Stream* source : {video.get(), static_cast<Stream*>(noise.get()), static_cast<Stream*>(nullptr)}) {
        Ref<AudioDecoder> made = audioDecoderForFormat(source, u"source.mp4", any);
        ASSERT_NE(dynamic_cast<FFmpegAudioDecoder*>(made.get()), nullptr);
        made->setSourceStream(source);
        EXPECT_FALSE(made->open(any));
        // Nothing to seek in; decoding gives silence and the end.
        made->seek(100);
    }
}

TEST(FFmpegAudioDecoder, WithoutFFmpegThereIsNoDecoderAndTheProbeDeclines) {
    const FFmpegAudioAnswer saved = ffmpegAudioAnswer.exchange(FFmpegAudioAnswer::unknown);
    {
        host::FakeLibraryLoader loader;
        FFmpegSandbox sandbox(&loader);
        AudioFormatInfo any{};
        any.typeCode = audioTypeFFmpeg;
        EXPECT_FALSE(audioDecoderForFormat(nullptr, u"source.ogg", any));
        EXPECT_EQ(ffmpegAudioAnswer.load(), FFmpegAudioAnswer::no);
        Ref<Stream> ogg = openClip(u"tone_vorbis.ogg");
        EXPECT_FALSE(probeByExtension(ogg.get(), u".ogg", any));
        // The answer is kept for the process: FFmpeg is not asked again.
        const std::size_t loads = loader.loadRequests().size();
        EXPECT_FALSE(createFFmpegAudioDecoder(u"source.ogg"));
        EXPECT_EQ(loader.loadRequests().size(), loads);
        ffmpegAudioAnswer = FFmpegAudioAnswer::yes;
        EXPECT_TRUE(createFFmpegAudioDecoder(u"source.ogg"));
    }
    ffmpegAudioAnswer = saved;
}

} // namespace
} // namespace zt::test

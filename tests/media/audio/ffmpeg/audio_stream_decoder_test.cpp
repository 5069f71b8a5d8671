#include "media/audio/ffmpeg/audio_stream_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/text/utf16.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"
#include "media/media_texts.h"
#include "tests/media/audio/ffmpeg/ffmpeg_audio_fixtures.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

constexpr int32_t outputFrameBytes = 4; // two 16-bit channels

// Fakes for the entry table's slots, each passing to the library's own function unless told to
// fail; what they saw is kept for the test.
struct Fakes {
    static inline decltype(FFmpegEntryTable::swr_convert) realConvert = nullptr;
    static inline decltype(FFmpegEntryTable::swr_init) realInit = nullptr;
    static inline decltype(FFmpegEntryTable::avcodec_receive_frame) realReceive = nullptr;
    static inline decltype(FFmpegEntryTable::av_seek_frame) realSeek = nullptr;
    static inline std::vector<int> outCounts;
    static inline int failingInits = 0;
    static inline bool receiveFails = false;
    static inline int receiveCalls = 0;
    static inline int framesReceived = 0;
    static inline bool seekFails = false;
    static inline int seeks = 0;

    static int convert(SwrContext* s, uint8_t** out, int outCount, const uint8_t** in, int inCount) {
        outCounts.push_back(outCount);
        return realConvert(s, out, outCount, in, inCount);
    }
    static int init(SwrContext* s) {
        if (failingInits > 0) {
            --failingInits;
            return AVERROR(EINVAL);
        }
        return realInit(s);
    }
    static int receive(AVCodecContext* context, AVFrame* frame) {
        ++receiveCalls;
        if (receiveFails) return AVERROR_INVALIDDATA;
        const int result = realReceive(context, frame);
        if (result == 0) ++framesReceived;
        return result;
    }
    static int seek(AVFormatContext* format, int index, int64_t time, int flags) {
        ++seeks;
        return seekFails ? AVERROR(ENOSYS) : realSeek(format, index, time, flags);
    }

    // Puts every fake into the table, which the scope puts back.
    static void install() {
        FFmpegEntryTable& ff = ffmpegEntryTable;
        realConvert = ff.swr_convert;
        realInit = ff.swr_init;
        realReceive = ff.avcodec_receive_frame;
        realSeek = ff.av_seek_frame;
        outCounts.clear();
        failingInits = 0;
        receiveFails = false;
        receiveCalls = framesReceived = 0;
        seekFails = false;
        seeks = 0;
        ff.swr_convert = convert;
        ff.swr_init = init;
        ff.avcodec_receive_frame = receive;
        ff.av_seek_frame = seek;
    }
};

class AudioStreamDecoding : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(isMediaAvailable());
        Fakes::install();
    }
    void open(const String& name) {
        stream = openClip(name);
        decoder = AudioStreamDecoder::create();
        ASSERT_TRUE(decoder->open(stream.get(), name)) << utf16ToUtf8(decoder->demuxer().errorText());
    }
    // The bytes of every chunk to the end, and each chunk's time.
    Bytes decodeAll() {
        Bytes all;
        for (int32_t calls = 0; calls < 10000 && !decoder->demuxer().ended(); ++calls) {
            if (!decoder->decode()) continue;
            const AudioChunk& chunk = decoder->chunk();
            all.insert(all.end(), chunk.data, chunk.data + chunk.size);
            times.push_back(chunk.time);
        }
        EXPECT_TRUE(decoder->demuxer().ended());
        return all;
    }

    EntryTableScope entries;
    Ref<Stream> stream;
    Ref<AudioStreamDecoder> decoder;
    std::vector<int64_t> times;
};

// The default layout of a channel count, as FFmpeg gives it.
AVChannelLayout defaultLayout(int channels) {
    AVChannelLayout layout{};
    ffmpegEntryTable.av_channel_layout_default(&layout, channels);
    return layout;
}

bool sameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
    return ffmpegEntryTable.av_channel_layout_compare(&a, &b) == 0;
}

TEST_F(AudioStreamDecoding, ClipsComeOutAsStereoAt48kHzWithTheirLevel) {
    struct Case {
        const char16_t* name;
        const char16_t* codec;
        int32_t channels;
        int32_t rate;
        double seconds;
        // The tone's level in each output channel, as a share of the source's.
        double left;
        double right;
    };
    const Case cases[] = {
        {u"tone_vorbis.ogg", u"VORBIS", 2, 44100, 0.5, 1, 1},
        {u"tone_flac.flac", u"FLAC", 2, 48000, 0.06, 1, 1},
        {u"tone_aac.m4a", u"AAC", 2, 44100, 0.5, 1, 1},
        {u"tone_opus.opus", u"OPUS", 2, 48000, 0.25, 1, 1},
        // Mono is the centre, mixed into both sides 3 dB down; of 5.1 the front left goes to the
        // left alone, with the centre and the surround that share that side (1 + 2 x 0.707).
        {u"tone_mono_22k.flac", u"FLAC", 1, 22050, 0.1, M_SQRT1_2, M_SQRT1_2},
        {u"tone_51.flac", u"FLAC", 6, 48000, 0.05, 1 / (1 + M_SQRT2), 0},
        // Three channels of no known order are read as FFmpeg's three-channel layout, whose
        // third is the low-frequency one that a stereo mix leaves out.
        {u"tone_unknown_order.mka", u"PCM_S16LE", 3, 48000, 0.02, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        open(c.name);
        const AudioStreamInfo& info = decoder->streamInfo();
        EXPECT_EQ(info.codecName, c.codec);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(decoder->audioStreamCount(), 1);
        const Bytes pcm = decodeAll();
        // A resampler keeps a few samples back, which the end of the stream does not flush;
        // lossy codecs round their length to whole blocks.
        const double expected = c.seconds * 48000;
        EXPECT_NEAR(static_cast<double>(pcm.size()) / outputFrameBytes, expected, expected * 0.03 + 40);
        const StereoLevels levels = stereoLevels(pcm);
        EXPECT_NEAR(levels.left, c.left * toneLevel, toneLevel * 0.05);
        EXPECT_NEAR(levels.right, c.right * toneLevel, toneLevel * 0.05);
        const AudioChunk& chunk = decoder->chunk();
        EXPECT_EQ(chunk.channels, 2);
        EXPECT_EQ(chunk.sampleRate, 48000);
        EXPECT_EQ(chunk.sampleFormat, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(chunk.bytesPerSample, 2);
        EXPECT_EQ(chunk.bytesPerSecond, 192000);
    }
}

TEST_F(AudioStreamDecoding, StreamInformationAndItsDefaultsOnceClosed) {
    open(u"tone_vorbis.ogg");
    const AudioStreamInfo& info = decoder->streamInfo();
    EXPECT_TRUE(info.streamLabel.empty());
    EXPECT_EQ(info.startTime, 0);
    EXPECT_EQ(info.startTimeUs, 0);
    EXPECT_EQ(info.duration, 22050);
    EXPECT_EQ(info.durationUs, 500'000);
    EXPECT_EQ(info.sampleFormat, AV_SAMPLE_FMT_FLTP);
    EXPECT_GT(info.bitRate, 0);
    EXPECT_EQ(decoder->streamCount(), 1);
    EXPECT_EQ(decoder->firstAudioStream(), 0);
    EXPECT_EQ(decoder->duration(), 500'000);
    EXPECT_EQ(decoder->outputChannels(), 2);
    EXPECT_EQ(decoder->outputSampleRate(), 48000);
    EXPECT_EQ(decoder->outputSampleFormat(), AV_SAMPLE_FMT_S16);
    ASSERT_TRUE(decoder->decode());
    EXPECT_EQ(decoder->currentStream(), 0);
    EXPECT_EQ(decoder->decodedPackets(), 1);
    EXPECT_NE(decoder->codecContext(), nullptr);

    decoder->close();
    EXPECT_EQ(decoder->streamInfo().channels, -1);
    EXPECT_EQ(decoder->streamInfo().durationUs, -1);
    EXPECT_TRUE(decoder->streamInfo().codecName.empty());
    EXPECT_EQ(decoder->streamCount(), -1);
    EXPECT_EQ(decoder->audioStreamCount(), -1);
    EXPECT_EQ(decoder->currentStream(), -1);
    EXPECT_EQ(decoder->duration(), 0);
    EXPECT_EQ(decoder->decodedPackets(), 0);
    EXPECT_EQ(decoder->codecContext(), nullptr);
    EXPECT_EQ(decoder->resamplerInput().resampler, nullptr);
    EXPECT_EQ(decoder->chunk().size, 0);
    EXPECT_FALSE(decoder->decode());
    // Opened again, it starts from the beginning.
    ASSERT_TRUE(decoder->open(stream.get(), u"tone_vorbis.ogg"));
    EXPECT_FALSE(decodeAll().empty());
}

TEST_F(AudioStreamDecoding, OnlyAudioStreamsAreDecoded) {
    {
        LogRecorder log;
        open(u"clip_h264.mp4");
        EXPECT_EQ(decoder->streamCount(), 1);
        EXPECT_EQ(decoder->audioStreamCount(), 0);
        EXPECT_EQ(decoder->firstAudioStream(), -1);
        EXPECT_EQ(decoder->streamInfo().channels, -1);
        EXPECT_FALSE(decoder->decode());
        EXPECT_TRUE(log.logged(mediaTexts::logNoAudioStream));
        AudioStreamInfo info;
        decoder->readStreamInfo(info, 0);
        EXPECT_TRUE(info.codecName.empty());
    }
    // Video first, then sound: the sound is the stream decoded.
    open(u"ends_on_audio.mkv");
    EXPECT_EQ(decoder->streamCount(), 2);
    EXPECT_EQ(decoder->firstAudioStream(), 1);
    EXPECT_EQ(decoder->streamInfo().codecName, u"MP2");
    AudioStreamInfo info;
    decoder->readStreamInfo(info, 7);
    EXPECT_EQ(info.channels, -1);
    const Bytes pcm = decodeAll();
    EXPECT_NEAR(static_cast<double>(pcm.size()) / outputFrameBytes, 48000, 48000 * 0.05);
    EXPECT_EQ(decoder->currentStream(), 1);
}

TEST_F(AudioStreamDecoding, AFileFFmpegCannotReadDoesNotOpen) {
    Ref<MemoryStream> garbage = MemoryStream::create();
    const Bytes bytes(300, 0x5A);
    garbage->writeFrom(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, static_cast<int32_t>(bytes.size()));
    decoder = AudioStreamDecoder::create();
    EXPECT_FALSE(decoder->open(garbage.get(), u"noise.mp4"));
    EXPECT_EQ(decoder->streamCount(), -1);
    EXPECT_FALSE(decoder->decode());
    // A stream that fails to read, and one that breaks a contract of ours.
    Ref<RaisingStream> failing = makeRef<RaisingStream>(false);
    EXPECT_FALSE(decoder->open(failing.get(), u"failing.ogg"));
    Ref<RaisingStream> broken = makeRef<RaisingStream>(true);
    EXPECT_ASSERTION(decoder->open(broken.get(), u"broken.ogg"), "broken contract in a stream");
}

TEST_F(AudioStreamDecoding, OpeningStartsFromTheFirstByteWhereverTheStreamWas) {
    stream = openClip(u"tone_vorbis.ogg");
    stream->seek(1000);
    decoder = AudioStreamDecoder::create();
    ASSERT_TRUE(decoder->open(stream.get(), u"tone_vorbis.ogg"));
    EXPECT_EQ(decoder->streamInfo().codecName, u"VORBIS");
    EXPECT_FALSE(decodeAll().empty());
}

TEST_F(AudioStreamDecoding, EachChunkHasItsPacketsTimeAndLength) {
    open(u"tone_vorbis.ogg");
    int64_t previous = -1;
    while (decoder->decode()) {
        const AudioChunk& chunk = decoder->chunk();
        ASSERT_TRUE(chunk.valid);
        EXPECT_GT(chunk.time, previous);
        EXPECT_LT(chunk.time, 500'000);
        // Ogg stamps its packets with their presentation time alone.
        EXPECT_EQ(chunk.packetDts, chunk.packetPts);
        EXPECT_EQ(chunk.time, (chunk.packetPts * 1'000'000 + 22050) / 44100);
        EXPECT_EQ(chunk.duration, std::llround(chunk.size * 1e6 / 192000));
        EXPECT_EQ(chunk.size % outputFrameBytes, 0);
        previous = chunk.time;
    }
    EXPECT_GT(previous, 400'000);
}

TEST_F(AudioStreamDecoding, InputInTheOutputFormatIsCopiedWithoutAResampler) {
    open(u"tone_flac.flac");
    const Bytes pcm = decodeAll();
    EXPECT_EQ(decoder->resamplerInput().resampler, nullptr);
    EXPECT_TRUE(Fakes::outCounts.empty());
    Ref<Stream> again = openClip(u"tone_flac.flac");
    EXPECT_EQ(pcm, ffmpegPcm(again.get(), u"tone_flac.flac"));
}

TEST_F(AudioStreamDecoding, APacketOfTwoFramesGivesBothInOneChunk) {
    open(u"two_frames.nut");
    ASSERT_TRUE(decoder->decode());
    EXPECT_EQ(Fakes::framesReceived, 2);
    // Two AC-3 frames of 1536 samples, mono at 48 kHz made stereo.
    EXPECT_EQ(decoder->chunk().size, 2 * 1536 * outputFrameBytes);
    EXPECT_EQ(decoder->chunk().duration, 64'000);
}

TEST_F(AudioStreamDecoding, FramesOfNoKnownOrderAreResampledWithTheDefaultLayout) {
    open(u"tone_unknown_order.mka");
    ASSERT_TRUE(decoder->decode());
    const ResamplerInput& input = decoder->resamplerInput();
    EXPECT_NE(input.resampler, nullptr);
    EXPECT_EQ(input.channels, 3);
    EXPECT_TRUE(sameLayout(input.channelLayout, defaultLayout(3)));
    EXPECT_EQ(input.channelLayout.order, AV_CHANNEL_ORDER_NATIVE);
}

// A frame of 16-bit interleaved samples of a tone at half scale, its layout given.
class TestFrame {
public:
    TestFrame(int32_t samples, int32_t rate, int32_t channels, uint64_t mask)
        : data_(static_cast<std::size_t>(samples * channels)) {
        for (int32_t i = 0; i < samples; ++i)
            for (int32_t c = 0; c < channels; ++c)
                data_[static_cast<std::size_t>(i * channels + c)] =
                    static_cast<int16_t>(16384 * std::sin(2 * M_PI * 440 * i / rate));
        frame.nb_samples = samples;
        frame.sample_rate = rate;
        frame.format = AV_SAMPLE_FMT_S16;
        frame.ch_layout.order = AV_CHANNEL_ORDER_NATIVE;
        frame.ch_layout.nb_channels = channels;
        frame.ch_layout.u.mask = mask;
        frame.data[0] = reinterpret_cast<uint8_t*>(data_.data());
        frame.linesize[0] = samples * channels * 2;
        frame.extended_data = frame.data;
    }
    AVFrame frame{};

private:
    std::vector<int16_t> data_;
};

TEST_F(AudioStreamDecoding, TwiceTheRateLeavesRoomFor256MoreSamples) {
    decoder = AudioStreamDecoder::create();
    TestFrame input(1152, 24000, 2, AV_CH_LAYOUT_STEREO);
    const int32_t bytes = decoder->convertSamples(0, &input.frame);
    ASSERT_EQ(Fakes::outCounts, std::vector<int>{2304 + 256});
    // The resampler keeps its filter's delay back.
    EXPECT_GT(bytes, 2200 * outputFrameBytes);
    EXPECT_LE(bytes, 2304 * outputFrameBytes);
    EXPECT_EQ(decoder->chunk().size, bytes);
    // Appended after what the chunk holds; the same input keeps the resampler.
    const SwrContext* resampler = decoder->resamplerInput().resampler;
    const int32_t more = decoder->convertSamples(bytes, &input.frame);
    EXPECT_EQ(more, 2304 * outputFrameBytes);
    EXPECT_EQ(decoder->chunk().size, bytes + more);
    EXPECT_EQ(decoder->resamplerInput().resampler, resampler);
    EXPECT_EQ(decoder->resamplerInput().sampleRate, 24000);
}

TEST_F(AudioStreamDecoding, ALayoutThatDisagreesWithTheChannelCountIsReadAsTheDefault) {
    decoder = AudioStreamDecoder::create();
    // One channel, and a mask of two.
    TestFrame input(480, 48000, 1, AV_CH_LAYOUT_STEREO);
    ASSERT_GT(decoder->convertSamples(0, &input.frame), 0);
    EXPECT_TRUE(sameLayout(decoder->resamplerInput().channelLayout, defaultLayout(1)));
    EXPECT_EQ(decoder->resamplerInput().channels, 1);
    // A stereo frame at 48 kHz is already the output format.
    TestFrame stereo(480, 48000, 2, AV_CH_LAYOUT_STEREO);
    Fakes::outCounts.clear();
    EXPECT_EQ(decoder->convertSamples(0, &stereo.frame), 480 * outputFrameBytes);
    EXPECT_TRUE(Fakes::outCounts.empty());
    EXPECT_EQ(Bytes(decoder->chunk().data, decoder->chunk().data + 8),
              Bytes(stereo.frame.data[0], stereo.frame.data[0] + 8));
    // The input changed: the resampler of the mono frames is gone.
    EXPECT_EQ(decoder->resamplerInput().resampler, nullptr);
}

TEST_F(AudioStreamDecoding, AResamplerThatCannotBeMadeDropsTheFrameAndTheNextOneGoesOn) {
    LogRecorder log;
    open(u"tone_vorbis.ogg");
    Fakes::failingInits = 1;
    EXPECT_FALSE(decoder->decode());
    EXPECT_TRUE(log.logged(mediaTexts::logResamplerNotStarted));
    EXPECT_TRUE(log.logged(mediaTexts::logNoResampler));
    EXPECT_EQ(decoder->chunk().size, 0);
    ASSERT_TRUE(decoder->decode());
    EXPECT_GT(decoder->chunk().size, 0);
    EXPECT_NE(decoder->resamplerInput().resampler, nullptr);
}

// A hostile file can declare any rate; past the largest one the frame is dropped rather than
// building a filter for seconds (a rate near 700 MHz did, once for every frame).
TEST_F(AudioStreamDecoding, ARateBeyondTheLargestGetsNoResampler) {
    LogRecorder log;
    decoder = AudioStreamDecoder::create();
    TestFrame hostile(64, 689708864, 1, AV_CH_LAYOUT_MONO);
    EXPECT_LT(decoder->convertSamples(0, &hostile.frame), 0);
    EXPECT_TRUE(log.logged(mediaTexts::logNoResampler));
    EXPECT_EQ(decoder->resamplerInput().resampler, nullptr);
    TestFrame largest(64, mediaTexts::largestResampledRate, 1, AV_CH_LAYOUT_MONO);
    EXPECT_GE(decoder->convertSamples(0, &largest.frame), 0);
    EXPECT_NE(decoder->resamplerInput().resampler, nullptr);
}

TEST_F(AudioStreamDecoding, SeekingLandsOnThePacketOfTheTime) {
    // Each codec seeks as well before anything was decoded as after: none needs a decode first.
    for (const char16_t* name : {u"tone_vorbis.ogg", u"tone_aac.m4a", u"tone_opus.opus"}) {
        SCOPED_TRACE(utf16ToUtf8(name));
        for (bool decodedFirst : {false, true}) {
            open(name);
            if (decodedFirst) {
                ASSERT_TRUE(decoder->decode());
            }
            ASSERT_TRUE(decoder->seek(60'000));
            const AudioChunk& chunk = decoder->chunk();
            EXPECT_TRUE(chunk.valid);
            EXPECT_GE(chunk.time, 60'000);
            EXPECT_LT(chunk.time, 60'000 + 50'000);
            EXPECT_GT(chunk.size, 0);
        }
    }
}

TEST_F(AudioStreamDecoding, SeekingToZeroBeforeAnythingWasDecodedNeedsNoDemuxerSeek) {
    LogRecorder log;
    open(u"tone_vorbis.ogg");
    Fakes::seekFails = true;
    EXPECT_FALSE(decoder->seek(100'000));
    EXPECT_TRUE(log.logged(mediaTexts::logSeekFailed));
    EXPECT_TRUE(decoder->seek(0));
    // It decoded the first packet, which counts: the start is no longer the stream's position.
    EXPECT_TRUE(decoder->chunk().valid);
    EXPECT_LT(decoder->chunk().time, 30'000);
    EXPECT_FALSE(decoder->seek(0));
    Fakes::seekFails = false;
    EXPECT_TRUE(decoder->seek(0));
    EXPECT_LT(decoder->chunk().time, 30'000);
}

TEST_F(AudioStreamDecoding, ASeekEndsWhenDecodingKeepsFailing) {
    open(u"tone_vorbis.ogg");
    ASSERT_TRUE(decoder->decode());
    Fakes::receiveFails = true;
    Fakes::receiveCalls = 0;
    EXPECT_TRUE(decoder->seek(250'000));
    EXPECT_EQ(Fakes::receiveCalls, mediaTexts::seekStallLimit);
    EXPECT_FALSE(decoder->demuxer().ended());
    // Decoding goes on from where the seek went.
    Fakes::receiveFails = false;
    ASSERT_TRUE(decoder->decode());
    EXPECT_GT(decoder->chunk().size, 0);
}

} // namespace
} // namespace zt::test

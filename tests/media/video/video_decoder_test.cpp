/*
 * Runs the video decoder over short clips and checks the stream information, frame times, seeking,
 * conversion and the choice of hardware or threads. Opening a clip fills the stream information;
 * the codec opens later, at the first decodeNext, so settings made in between still count. After
 * that, decodeNext moves on by one frame, and currentFrame and frameInfo tell what came of it. The
 * FFmpeg entry table and the hardware decoding state are global, so what one test changes there
 * has to be undone before the next one runs.
 */
#include "media/video/video_decoder.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"
#include "imaging/pictures/pixel_format.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/hardware_decoding.h"
#include "media/ffmpeg/media_availability.h"
#include "media/video/frame_conversion.h"
#include "tests/media/cpu_media_surface.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

// No time is below this target, so decodeNext skips nothing. That holds even for frames without a
// time, because FFmpeg's AV_NOPTS_VALUE is this same smallest 64-bit number.
constexpr int64_t lowestTarget = std::numeric_limits<int64_t>::min();

// Holds the stream and the decoder reading from it for the length of a test. The decoder gets a
// bare pointer to the stream, so the stream is declared first: members are destroyed in reverse
// order, and the decoder goes before it.
class VideoDecoding : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test calls into a library that
    // did not load.
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
    // Opens a clip, which must open.
    void open(const String& name) {
        stream = openClip(name);
        // A new decoder for each clip, so that a test looping over several clips carries no state
        // from one to the next.
        decoder = VideoDecoder::create();
        // A fatal assertion leaves only this helper, not the test that called it, and needs the
        // helper to return void.
        ASSERT_TRUE(decoder->open(stream.get(), name)) << utf16ToUtf8(decoder->demuxer().errorText());
    }
    // The times of every frame to the end, each decoded as it comes.
    std::vector<int64_t> frameTimes() {
        std::vector<int64_t> times;
        // The loop ends at the first false, which leaves the decoder at its end. With the lowest
        // target no frame is skipped, so a missing current frame is a failure here.
        while (decoder->decodeNext(lowestTarget)) {
            EXPECT_NE(decoder->currentFrame(), nullptr);
            times.push_back(decoder->frameInfo().time);
        }
        return times;
    }

    Ref<Stream> stream;
    Ref<VideoDecoder> decoder;
};

// Checks the estimated frame count and the decoded times separately, since the two can differ: all
// four clips give 10 frames, 40 ms apart, whatever the estimate says.
TEST_F(VideoDecoding, ClipsGiveEveryFrameInOrderWithItsTime) {
    struct Case {
        const char16_t* name;
        int64_t firstTime;
        int64_t frameCount;
    };
    const Case cases[] = {
        {u"clip_h264.mp4", 0, 10},
        {u"clip_vp9.webm", 0, 10},
        // AVI counts from its first frame's time; its last frame has none and is guessed one
        // frame after the one before.
        {u"clip_mpeg4.avi", 40'000, 10},
        // The container lasts as long as its second of sound: the estimate counts 25 frames.
        {u"ends_on_audio.mkv", 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        open(c.name);
        // Asked before anything is decoded, so this is the estimate. For ends_on_audio.mkv it is
        // one second at 25 frames per second, 25, although 10 frames follow.
        EXPECT_EQ(decoder->frameCount(), c.frameCount);
        const std::vector<int64_t> times = frameTimes();
        ASSERT_EQ(times.size(), 10u);
        // For the AVI clip frame 9 is expected at 40'000 + 40'000 * 9 = 400'000 microseconds, for
        // the others at 360'000.
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i], c.firstTime + 40'000 * static_cast<int64_t>(i)) << i;
        EXPECT_TRUE(decoder->ended());
        EXPECT_TRUE(decoder->atEnd());
        // The call that found the end also dropped the last frame, so a caller that still needs it
        // must use it before decoding further.
        EXPECT_EQ(decoder->currentFrame(), nullptr);
    }
}

TEST_F(VideoDecoding, StreamInformation) {
    open(u"clip_h264.mp4");
    const VideoStreamInfo& info = decoder->streamInfo();
    EXPECT_EQ(info.codecId, AV_CODEC_ID_H264);
    EXPECT_EQ(info.codecName, u"H.264");
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.pixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_FALSE(info.hasAlpha);
    EXPECT_EQ(info.frameRate.numerator, 25);
    EXPECT_EQ(info.frameRate.denominator, 1);
    // Ten frames of 40'000 microseconds each.
    EXPECT_EQ(info.durationUs, 400'000);
    EXPECT_EQ(info.startTimeUs, 0);
    EXPECT_TRUE(info.streamLabel.empty());
    EXPECT_EQ(info.rotation, 0);
    // Square pixels at 64 x 48: 4:3.
    EXPECT_FLOAT_EQ(info.displayAspect, 4.0f / 3.0f);
    EXPECT_EQ(aspectClass(info.displayAspect), 1);
    EXPECT_EQ(decoder->streamCount(), 1);
    EXPECT_EQ(decoder->videoStreamCount(), 1);
    EXPECT_EQ(decoder->firstVideoStream(), 0);
    EXPECT_EQ(decoder->duration(), 400'000);

    // Closing forgets it all.
    decoder->close();
    // The closed state has its own marks: -1 for the size and the stream count, 0 for codec and
    // duration. They are read through the decoder again, after the close.
    EXPECT_EQ(decoder->streamInfo().width, -1);
    EXPECT_EQ(decoder->streamInfo().codecId, 0);
    EXPECT_EQ(decoder->streamCount(), -1);
    EXPECT_EQ(decoder->duration(), 0);
    EXPECT_FALSE(decoder->decodeNext(lowestTarget));
}

// A cover picture is stored as a stream of its own, so the file has two streams but none that
// counts as video. Opening still succeeds; it is decoding that has nothing to give.
TEST_F(VideoDecoding, CoverArtAloneIsNoVideoStream) {
    LogRecorder log;
    open(u"tone_cover.mp3");
    EXPECT_EQ(decoder->streamCount(), 2);
    EXPECT_EQ(decoder->videoStreamCount(), 0);
    // -1 stands for no video stream, because 0 is a valid index.
    EXPECT_EQ(decoder->firstVideoStream(), -1);
    EXPECT_EQ(decoder->streamInfo().width, -1);
    EXPECT_FALSE(decoder->decodeNext(lowestTarget));
    EXPECT_TRUE(log.logged(mediaTexts::logNoVideoStream));
    // Asked for by index, the cover's stream is still a video stream; the audio one is not.
    VideoStreamInfo info;
    decoder->readStreamInfo(info, 1);
    EXPECT_EQ(info.codecId, AV_CODEC_ID_PNG);
    decoder->readStreamInfo(info, 0);
    // The same structure held the PNG codec a moment ago, so the 0 shows that a refused read
    // clears what was there.
    EXPECT_EQ(info.codecId, 0);
    EXPECT_TRUE(log.logged(String(mediaTexts::logNotVideoStream) + u"0"));
    // With two streams, index 7 is out of range. It is refused and logged just like a stream of
    // another kind.
    decoder->readStreamInfo(info, 7);
    EXPECT_TRUE(log.logged(String(mediaTexts::logNotVideoStream) + u"7"));
}

TEST_F(VideoDecoding, WithoutAnAverageRateTheBaseRateCounts) {
    open(u"clip_h264.mp4");
    // The rates are changed in the demuxer's own stream, and readStreamInfo has to be called again
    // to see them; the copy made at opening does not follow.
    AVStream* video = decoder->demuxer().formatContext()->streams[0];
    video->avg_frame_rate = {0, 0};
    video->r_frame_rate = {30, 1};
    VideoStreamInfo info;
    decoder->readStreamInfo(info, 0);
    EXPECT_EQ(info.frameRate.numerator, 30);
    EXPECT_EQ(info.frameRate.denominator, 1);
    video->avg_frame_rate = {50, 2};
    decoder->readStreamInfo(info, 0);
    // The average rate wins over the base rate of 30 as soon as it is set, and it is passed on as
    // it stands: 50/2 is not reduced to 25/1.
    EXPECT_EQ(info.frameRate.numerator, 50);
    EXPECT_EQ(info.frameRate.denominator, 2);
}

TEST_F(VideoDecoding, DisplayMatricesGiveClockwiseRotations) {
    struct Case {
        const char16_t* name;
        int32_t rotation;
    };
    // The matrix angle runs the other way round from the reported rotation, which is also kept
    // from going negative: -90 becomes 90, and 90 becomes -90 + 360 = 270.
    const Case cases[] = {{u"matrix_minus_90.mp4", 90}, {u"matrix_plus_90.mp4", 270}, {u"clip_h264.mp4", 0}};
    for (const Case& c : cases) {
        open(c.name);
        EXPECT_EQ(decoder->streamInfo().rotation, c.rotation) << utf16ToUtf8(c.name);
    }
    // A library without the side-data call reports no rotation.
    EntryTableScope entries;
    // The same clip gave 90 above, so the 0 below comes from the missing entry alone. The entry is
    // cleared before the clip opens because that is when the rotation is read.
    ffmpegEntryTable.av_stream_get_side_data = nullptr;
    open(u"matrix_minus_90.mp4");
    EXPECT_EQ(decoder->streamInfo().rotation, 0);
}

// Both conditions must hold: a codec from the list and enough pixels per second. The rows put the
// limit above 27,648,000 (1280 x 720 at 30) and no higher than about 49.8 million (1920 x 1080 at
// 24). AV1 at 3840 x 2160 is far beyond it and is still refused for its codec.
TEST_F(VideoDecoding, HardwareDecodingIsForLargeH264Vp9AndHevc) {
    struct Case {
        int32_t codec;
        int32_t width;
        int32_t height;
        VideoRational rate;
        bool hardware;
    };
    const Case cases[] = {
        {AV_CODEC_ID_H264, 1920, 1080, {30, 1}, true},      // 62,208,000 pixels per second
        {AV_CODEC_ID_H264, 640, 480, {30, 1}, false},       // 9,216,000
        {AV_CODEC_ID_H264, 1920, 1080, {0, 1}, true},       // unknown rate: 30
        {AV_CODEC_ID_H264, 1280, 720, {0, 0}, false},       // 27,648,000 at 30
        {AV_CODEC_ID_HEVC, 1280, 720, {60000, 1001}, true}, // 60 x 921,600
        {AV_CODEC_ID_VP9, 1920, 1080, {24000, 1001}, true}, // 24
        {AV_CODEC_ID_MPEG4, 1920, 1080, {30, 1}, false},    // not a hardware codec
        {AV_CODEC_ID_AV1, 3840, 2160, {30, 1}, false},
    };
    for (const Case& c : cases) {
        // The decision needs nothing but these four fields, so no clip has to be opened.
        VideoStreamInfo info;
        info.codecId = c.codec;
        info.width = c.width;
        info.height = c.height;
        info.frameRate = c.rate;
        EXPECT_EQ(qualifiesForHardwareDecoding(info), c.hardware) << c.codec << " " << c.width << "x" << c.height;
    }
}

TEST_F(VideoDecoding, ThreadedDecodingIsForTheCodecsThatGainFromIt) {
    for (int32_t codec : {AV_CODEC_ID_H264, AV_CODEC_ID_VP9, AV_CODEC_ID_HEVC, AV_CODEC_ID_AV1, AV_CODEC_ID_MPEG4}) {
        VideoStreamInfo info;
        info.codecId = codec;
        EXPECT_EQ(qualifiesForThreadedDecoding(info), codec != AV_CODEC_ID_MPEG4) << codec;
    }
    // Requests beyond 1..8 are clamped when the codec opens.
    struct Case {
        int32_t requested;
        int32_t used;
    };
    for (const Case c : {Case{12, 8}, Case{0, 1}, Case{3, 3}}) {
        open(u"clip_h264.mp4");
        EXPECT_TRUE(decoder->supportsThreadedDecoding());
        // The request has to come before the first decodeNext, which opens the codec with it.
        decoder->threadsRequested = c.requested;
        ASSERT_TRUE(decoder->decodeNext(lowestTarget));
        EXPECT_EQ(decoder->threadCount(), c.used);
        // The clamped number must also reach FFmpeg's own context, not just the decoder's
        // accessor.
        EXPECT_EQ(decoder->codecContext()->thread_count, c.used);
    }
}

TEST_F(VideoDecoding, AspectClasses) {
    struct Case {
        float aspect;
        int32_t expected;
    };
    // The values next to the two ratios show how near is near enough: 1.34 is 0.007 from 4:3 and
    // counts, 1.345 is 0.012 away and does not, and 1.77 is 0.008 from 16:9 and counts.
    const Case cases[] = {{mediaTexts::aspectUnset, 0},
                          {4.0f / 3.0f, 1},
                          {1.34f, 1},
                          {1.345f, 0},
                          {16.0f / 9.0f, 2},
                          {1.77f, 2},
                          {1.5f, 0},
                          {1.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(aspectClass(c.aspect), c.expected) << c.aspect;

    // Pixels 4:3 wide make a 32 x 24 picture 16:9.
    open(u"anamorphic.mp4");
    const VideoStreamInfo& info = decoder->streamInfo();
    EXPECT_EQ(info.sampleAspectRatio.numerator, 4);
    EXPECT_EQ(info.sampleAspectRatio.denominator, 3);
    EXPECT_FLOAT_EQ(info.sampleAspect, 4.0f / 3.0f);
    // The picture's size times the shape of its pixels: 32 * 4 to 24 * 3 is 128 to 72, reduced to
    // 16 to 9.
    EXPECT_EQ(info.displayAspectRatio.numerator, 16);
    EXPECT_EQ(info.displayAspectRatio.denominator, 9);
    EXPECT_EQ(aspectClass(info.displayAspect), 2);
}

TEST_F(VideoDecoding, FramesBeforeTheTargetAreSkippedWithoutACurrentFrame) {
    open(u"clip_h264.mp4");
    // Frames come every 40 ms: the first three lie before 100 ms.
    for (int32_t i = 0; i < 3; ++i) {
        // True means that a frame was decoded, not that there is one to show. Callers with a
        // target have to look at currentFrame as well.
        ASSERT_TRUE(decoder->decodeNext(100'000));
        EXPECT_EQ(decoder->currentFrame(), nullptr);
        EXPECT_EQ(decoder->frameInfo().time, 40'000 * i);
        // The time of a skipped frame is filled in while valid stays false, so a caller can follow
        // the progress towards the target.
        EXPECT_FALSE(decoder->frameInfo().valid);
    }
    ASSERT_TRUE(decoder->decodeNext(100'000));
    ASSERT_NE(decoder->currentFrame(), nullptr);
    // Frame 3, at 3 * 40 ms, is the first that does not lie before the target.
    EXPECT_EQ(decoder->frameInfo().time, 120'000);
    EXPECT_TRUE(decoder->frameInfo().valid);
    EXPECT_EQ(decoder->frameInfo().width, 64);
    EXPECT_EQ(decoder->frameInfo().pixelFormat, AV_PIX_FMT_YUV420P);
}

// Counts the frames the decoder gives out, and asks the library for them.
int receivedFrames = 0;
// Taken from the table's own field, so the type follows any change to the signature there.
decltype(FFmpegEntryTable::avcodec_receive_frame) librarysReceiveFrame = nullptr;
// Stands in for the library's call and passes its result on unchanged. Negative results, such as
// the one asking for more input, are not frames and are not counted. The table holds plain
// function pointers, which is why the counter and the saved call are globals.
int countingReceiveFrame(AVCodecContext* context, AVFrame* frame) {
    const int result = librarysReceiveFrame(context, frame);
    if (result >= 0) ++receivedFrames;
    return result;
}

// Adds a frame counter to the fixture, to tell how much work a seek does and not just where it
// arrives.
class CountedDecoding : public VideoDecoding {
protected:
    void SetUp() override {
        VideoDecoding::SetUp();
        // The library's function has to be saved before the table entry is replaced, or the
        // counting function would call itself without end.
        librarysReceiveFrame = ffmpegEntryTable.avcodec_receive_frame;
        ffmpegEntryTable.avcodec_receive_frame = countingReceiveFrame;
        receivedFrames = 0;
    }
    EntryTableScope entries;
};

TEST_F(CountedDecoding, SeekingToTheStartDecodesExactlyOneFrame) {
    open(u"clip_h264.mp4");
    // Runs to the end first, so that the seek also has to clear the ended state. The frames
    // counted on the way are dropped below.
    frameTimes();
    receivedFrames = 0;
    ASSERT_TRUE(decoder->seekTo(0));
    // The frame at 0 is already the one wanted, so a second decode would be wasted work.
    EXPECT_EQ(receivedFrames, 1);
    ASSERT_NE(decoder->currentFrame(), nullptr);
    EXPECT_EQ(decoder->frameInfo().time, 0);
    EXPECT_FALSE(decoder->ended());
}

TEST_F(CountedDecoding, SeekingDecodesFromTheKeyFrameToTheFrameNearestTheTime) {
    // One key frame every 10 frames: a seek to 210 ms decodes 0, 40, ... and stops at 200 ms,
    // the frame within half a frame of it.
    open(u"clip_h264.mp4");
    ASSERT_TRUE(decoder->seekTo(210'000));
    ASSERT_NE(decoder->currentFrame(), nullptr);
    EXPECT_EQ(decoder->frameInfo().time, 200'000);
    // Frames 0, 40, 80, 120, 160 and 200 ms make six. The last is 10 ms short of the wanted time,
    // within the 20 ms that are half a frame.
    EXPECT_EQ(receivedFrames, 6);
    // Decoding goes on from there.
    ASSERT_TRUE(decoder->decodeNext(lowestTarget));
    EXPECT_EQ(decoder->frameInfo().time, 240'000);
    // Past the end the seek runs out of frames: no frame, not ended by the seek itself.
    EXPECT_FALSE(decoder->seekTo(5'000'000));
    EXPECT_EQ(decoder->currentFrame(), nullptr);
}

TEST_F(VideoDecoding, ABitmapOfAnotherSizeIsRefusedAndKeptAsItWas) {
    open(u"clip_h264.mp4");
    ASSERT_TRUE(decoder->decodeNext(lowestTarget));
    // Right in height and wrong in width, so one differing side must be enough for a refusal.
    Ref<RowImage> wrong = createRowImage(32, 48, bgra32Format);
    // A known pattern over the whole picture makes any write during the refused conversion
    // visible.
    wrong->fillRect({0, 0, 32, 48}, 0x12345678);
    EXPECT_FALSE(decoder->toBitmap(wrong.get()));
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(wrong->row32(y)[x], 0x12345678u);
    // The frame's size converts in either depth, to the same colours.
    Ref<RowImage> bgr = createRowImage(64, 48, bgr24Format);
    Ref<RowImage> bgra = createRowImage(64, 48, bgra32Format);
    ASSERT_TRUE(decoder->toBitmap(bgr.get()));
    ASSERT_TRUE(decoder->toBitmap(bgra.get()));
    bool varies = false;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                // Both formats keep the colours in the first three bytes of a pixel in the same
                // order; only the step differs, 3 bytes against 4.
                ASSERT_EQ(bgr->row(y)[3 * x + c], bgra->row(y)[4 * x + c]);
                // Compared with the picture's first pixel. Without this, two pictures filled with
                // one and the same colour would pass the test.
                varies = varies || bgr->row(y)[3 * x + c] != bgr->row(0)[c];
            }
    EXPECT_TRUE(varies) << "the test pattern has colours";
    // No current frame, nothing to convert.
    ASSERT_TRUE(decoder->decodeNext(1'000'000));
    // The target of one second lies beyond the 400 ms clip, so the frame just decoded was skipped.
    // The bitmap has the right size and format, which leaves the missing frame as the reason for
    // the refusal.
    EXPECT_FALSE(decoder->toBitmap(createRowImage(64, 48, bgr24Format).get()));
}

// An elementary stream has no index to seek by; this seek goes back to its first byte, as
// FFmpeg's byte seek does.
decltype(FFmpegEntryTable::av_seek_frame) librarysSeekFrame = nullptr;
// Ignores the time it is asked for: with the byte flag the third argument is a position in the
// file, and -1 names no particular stream.
int seekToTheFirstByte(AVFormatContext* format, int, int64_t, int) {
    return librarysSeekFrame(format, -1, 0, AVSEEK_FLAG_BYTE);
}

TEST_F(VideoDecoding, AStreamWithoutTimesDecodesAndSeeks) {
    open(u"untimed.h264");
    const std::vector<int64_t> times = frameTimes();
    ASSERT_EQ(times.size(), 5u);
    // A time that is missing is handed on as FFmpeg's mark for it, not replaced by a guess.
    for (int64_t time : times) EXPECT_EQ(time, AV_NOPTS_VALUE);
    EntryTableScope entries;
    // Saved before the entry is replaced, since the replacement calls it.
    librarysSeekFrame = ffmpegEntryTable.av_seek_frame;
    ffmpegEntryTable.av_seek_frame = seekToTheFirstByte;
    // Every frame counts as one before a target: the seek decodes to the end without
    // overflowing in its window arithmetic (the sanitizer build checks) and finds no frame.
    EXPECT_FALSE(decoder->seekTo(80'000));
    EXPECT_EQ(decoder->currentFrame(), nullptr);
    // At the start the seek stops at once, still without a frame to show; decoding goes on
    // from the first frame.
    ASSERT_TRUE(decoder->seekTo(0));
    EXPECT_EQ(decoder->currentFrame(), nullptr);
    ASSERT_TRUE(decoder->decodeNext(lowestTarget));
    EXPECT_NE(decoder->currentFrame(), nullptr);
}

TEST_F(VideoDecoding, InterlacedFramesHalveAFieldRateIntoAFrameRate) {
    open(u"interlaced.mkv");
    // Until a frame has been decoded the container's rate stands, here 50, which counts fields.
    EXPECT_EQ(decoder->streamInfo().frameRate.numerator, 50);
    EXPECT_EQ(decoder->frameCount(), 5);
    ASSERT_TRUE(decoder->decodeNext(lowestTarget));
    EXPECT_TRUE(decoder->frameInfo().interlaced);
    EXPECT_TRUE(decoder->frameInfo().topFieldFirst);
    EXPECT_EQ(decoder->streamInfo().frameRate.numerator, 25);
    // Two fields make one frame, so the estimate halves along with the rate: 5 becomes 2, without
    // the remainder.
    EXPECT_EQ(decoder->frameCount(), 2);
    // 25 is no field rate: it stays.
    ASSERT_TRUE(decoder->decodeNext(lowestTarget));
    // The correction must not repeat with each interlaced frame, or the rate would go on
    // shrinking.
    EXPECT_EQ(decoder->streamInfo().frameRate.numerator, 25);
    EXPECT_EQ(decoder->frameCount(), 2);
}

TEST_F(VideoDecoding, AStreamThatChangesSizeGivesFramesOfEachSize) {
    open(u"size_change.mkv");
    // The stream reports its last size; the first frames are larger.
    EXPECT_EQ(decoder->streamInfo().width, 16);
    auto surface = CpuMediaSurface::create(32, 24, CpuMediaSurface::Layout::planar);
    Ref<RowImage> bitmap = createRowImage(32, 24, bgr24Format);
    // One scaler serves the whole loop, so it has to cope with frames that change size between two
    // calls.
    Ref<FrameScaler> scaler;
    std::vector<int32_t> widths;
    while (decoder->decodeNext(lowestTarget)) {
        const VideoFrameInfo& frame = decoder->frameInfo();
        widths.push_back(frame.width);
        // The bitmap is made for the larger frames, so conversion must fail for the 16 wide ones.
        // The check goes by the frame at hand, not by the size the stream reports.
        EXPECT_EQ(decoder->toBitmap(bitmap.get()), frame.width == 32);
        // The smaller frames fill what they cover of the surface and read nothing past their end.
        EXPECT_TRUE(frameToImagePlanes(surface.get(), decoder->currentFrame(), frame.pixelFormat, scaler));
    }
    EXPECT_EQ(widths, (std::vector<int32_t>{32, 32, 16, 16}));
}

TEST_F(VideoDecoding, FormatsOfTheClipsReachTheSurface) {
    struct Case {
        const char16_t* name;
        int32_t format;
        bool alpha;
    };
    // Each clip has its own pixel format and so its own way to the surface: full range,
    // interleaved chroma, more than 8 bits, and RGB with alpha.
    const Case cases[] = {
        {u"full_range.mkv", AV_PIX_FMT_YUVJ420P, false},
        {u"raw_nv12.nut", AV_PIX_FMT_NV12, false},
        {u"ten_bit.mp4", AV_PIX_FMT_YUV420P10LE, false},
        {u"alpha_png.mov", AV_PIX_FMT_RGBA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        open(c.name);
        EXPECT_EQ(decoder->streamInfo().hasAlpha, c.alpha);
        ASSERT_TRUE(decoder->decodeNext(lowestTarget));
        const VideoFrameInfo& frame = decoder->frameInfo();
        EXPECT_EQ(frame.pixelFormat, c.format);
        EXPECT_EQ(pixelFormatHasAlpha(frame.pixelFormat), c.alpha);
        // Frames with alpha go into a single RGB plane, all others into separate planes.
        auto surface = CpuMediaSurface::create(
            frame.width, frame.height, c.alpha ? CpuMediaSurface::Layout::rgb32 : CpuMediaSurface::Layout::planar);
        Ref<FrameScaler> scaler;
        ASSERT_TRUE(frameToImagePlanes(surface.get(), decoder->currentFrame(), frame.pixelFormat, scaler));
        if (c.alpha) {
            // The alpha ramp: 16 per column.
            EXPECT_EQ(surface->bgraAt(3, 0)[3], 48);
            // The checks below read the Y plane, which is for the planar layout.
            continue;
        }
        EXPECT_TRUE(surface->untouchedOutside(PlaneKind::y, frame.width, frame.height));
        if (c.format != AV_PIX_FMT_YUVJ420P) continue;
        // Full-range JPEG levels arrive within limited range.
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x) {
                // 16 to 235 is the limited range for luma, while a full-range frame may use 0 to
                // 255.
                EXPECT_GE(surface->byteAt(PlaneKind::y, x, y), 16);
                EXPECT_LE(surface->byteAt(PlaneKind::y, x, y), 235);
            }
    }
}

TEST_F(VideoDecoding, HardwareInEffectWithoutADeviceOpensNoCodec) {
    // Both values are global. They are changed before the clip opens and put back at the end of
    // the test.
    const bool wasReady = std::exchange(hardwareDecoding.ready, true);
    AVBufferRef* device = std::exchange(hardwareDecoding.deviceRef, nullptr);
    open(u"clip_h264.mp4");
    decoder->hardwareRequested = true;
    EXPECT_FALSE(decoder->decodeNext(lowestTarget));
    // A codec that failed to open does not make the decoder turn to software by itself; that is
    // left to its owner, as the steps below show.
    EXPECT_TRUE(decoder->useHardware());
    EXPECT_EQ(decoder->codecContext(), nullptr);
    // The owner's way out: close, ask for software, open again from the stream's start.
    decoder->close();
    EXPECT_FALSE(decoder->useHardware());
    decoder->hardwareRequested = false;
    // The new open reads from the stream's current position, which the first one has moved.
    stream->seek(0);
    ASSERT_TRUE(decoder->open(stream.get(), u"clip_h264.mp4"));
    EXPECT_TRUE(decoder->decodeNext(lowestTarget));
    hardwareDecoding.ready = wasReady;
    hardwareDecoding.deviceRef = device;
}

TEST_F(VideoDecoding, EachDecoderCountsAsAHardwareUser) {
    // Compared as a difference, because other decoders may be counted already.
    const int32_t users = hardwareDecoding.users.load();
    {
        Ref<VideoDecoder> first = VideoDecoder::create();
        Ref<VideoDecoder> second = VideoDecoder::create();
        // Nothing has been opened yet: a decoder counts from its creation, whether or not it ever
        // uses hardware.
        EXPECT_EQ(hardwareDecoding.users.load(), users + 2);
    }
    EXPECT_EQ(hardwareDecoding.users.load(), users);
}

TEST_F(VideoDecoding, BytesThatAreNoVideoDoNotOpen) {
    Ref<Stream> garbage = StringStream::create(AnsiString(3000, 'x'));
    decoder = VideoDecoder::create();
    // The name promises an MP4, but the content decides.
    EXPECT_FALSE(decoder->open(garbage.get(), u".mp4"));
    EXPECT_EQ(decoder->streamCount(), -1);
    EXPECT_FALSE(decoder->decodeNext(lowestTarget));
    // Decoding and seeking without an open file must answer false, so callers need no check of
    // their own.
    EXPECT_FALSE(decoder->seekTo(0));
}

} // namespace
} // namespace zt::test

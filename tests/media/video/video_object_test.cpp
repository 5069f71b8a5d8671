/*
 * Tests the video object, which sits on top of the decoder and deals in frame numbers instead of
 * times. It steps forward or seeks to reach a frame, manages a limited number of hardware decoder
 * slots and falls back to software when hardware fails. The fixture swaps three FFmpeg calls for
 * counting ones, so a test can tell how many frames were decoded, transferred or files opened for
 * a request, and can make a chosen codec context fail. The swaps are made before a clip opens,
 * because opening already decodes a frame.
 */
#include "media/video/video_object.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/streams/stream.h"
#include "imaging/pictures/pixel_format.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/hardware_decoding.h"
#include "media/ffmpeg/media_availability.h"
#include "media/media_texts.h"
#include "media/video/frame_conversion.h"
#include "tests/media/cpu_media_surface.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

// 10 frames of 64x48 at 25 per second, a key frame every 10; and 6 frames of 640x480 at 100 per
// second, which qualify for hardware decoding.
constexpr const char16_t* smallClip = u"clip_h264.mp4";
// 640 x 480 at 100 per second is 30,720,000 pixels per second, enough to qualify in spite of the
// small picture.
constexpr const char16_t* hardwareClip = u"hardware_h264.mp4";

// The test decoder: the library's calls, counted, and made to fail for the codec contexts a test
// marks. A marked context's frames come out as hardware frames once a test says so, and their
// transfers are counted (the transfer leaves an empty frame).
struct DecoderCounts {
    int received = 0;
    int transfers = 0;
    int inputsOpened = 0;
};
// Global because the replacement functions are plain functions without a context of their own; the
// fixture clears it before each test.
DecoderCounts counts;
// Only the address of this variable is used, as a mark that cannot be mistaken for another
// pointer. Its value is never read.
int failingMark = 0;
decltype(FFmpegEntryTable::avcodec_receive_frame) libraryReceiveFrame = nullptr;
decltype(FFmpegEntryTable::avformat_open_input) libraryOpenInput = nullptr;

// A marked context gets an error without the library being asked, so the failure repeats on each
// call. The mark belongs to one context: a decoder made anew has a new context and works again.
int testReceiveFrame(AVCodecContext* context, AVFrame* frame) {
    if (context->opaque == &failingMark) return AVERROR_INVALIDDATA;
    const int result = libraryReceiveFrame(context, frame);
    if (result >= 0) ++counts.received;
    return result;
}
// Reports success without touching either frame, so no graphics device is needed. Tests using it
// can check times and counts, but not pixels.
int testTransfer(AVFrame*, const AVFrame*, int) {
    ++counts.transfers;
    return 0;
}
int testOpenInput(AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options) {
    // Counted before the call, so an open that fails counts as well.
    ++counts.inputsOpened;
    return libraryOpenInput(context, url, format, options);
}

// Puts the shared hardware state back when a test ends.
class HardwareStateScope {
public:
    // Copies the values as the fixture is built, before a test can change them. The device is kept
    // as a plain pointer, without taking a reference to it.
    HardwareStateScope()
        : ready_(hardwareDecoding.ready)
        , format_(hardwareDecoding.pixelFormat)
        , device_(hardwareDecoding.deviceRef) {}
    ~HardwareStateScope() {
        hardwareDecoding.ready = ready_;
        hardwareDecoding.pixelFormat = format_;
        hardwareDecoding.deviceRef = device_;
    }

private:
    bool ready_;
    AVPixelFormat format_;
    AVBufferRef* device_;
};

// Prepares the counting calls and opens clips as video objects. The two scope members are built
// before SetUp runs and destroyed after the test body, so they enclose all changes to the global
// state, even when a test stops early.
class VideoObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(isMediaAvailable());
        // The library's functions must be saved before the entries are replaced, because the
        // replacements call them. The transfer needs no saving, as its replacement never calls the
        // original.
        libraryReceiveFrame = ffmpegEntryTable.avcodec_receive_frame;
        libraryOpenInput = ffmpegEntryTable.avformat_open_input;
        ffmpegEntryTable.avcodec_receive_frame = testReceiveFrame;
        ffmpegEntryTable.avformat_open_input = testOpenInput;
        ffmpegEntryTable.av_hwframe_transfer_data = testTransfer;
        counts = {};
    }
    Ref<VideoObject> open(const char16_t* clip, bool hardware = false) {
        Ref<Stream> stream = openClip(clip);
        // detach hands over this function's reference to the stream, so the video object becomes
        // responsible for releasing it.
        auto video = VideoObject::create(stream.detach(), true, clip, hardware, true);
        // Not a fatal assertion, because those need a function that returns nothing.
        EXPECT_TRUE(video->decoder());
        return video;
    }
    // Marks the decoder's codec context as one whose frames fail.
    static void failFrames(VideoObject& video) {
        // The decoder gives out its context as const, but the mark has to be written into it. The
        // opaque field is meant for the user of the library, so decoding is not disturbed.
        const_cast<AVCodecContext*>(video.decoder()->codecContext())->opaque = &failingMark;
    }
    int64_t frameTime(const VideoObject& video) const { return video.decoder()->frameInfo().time; }

    EntryTableScope entries;
    HardwareStateScope hardwareState;
};

TEST_F(VideoObjects, OpeningDecodesTheFirstFrameAndDescribesTheVideo) {
    Ref<VideoObject> video = open(smallClip);
    // One frame is decoded at the open, and it is the current one right away.
    EXPECT_EQ(counts.received, 1);
    EXPECT_EQ(video->currentFrame(), 0);
    EXPECT_TRUE(video->framesDecodable());
    EXPECT_FALSE(video->usesHardwareDecoding());
    const MediaInfo& info = video->info();
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_DOUBLE_EQ(info.frameRate, 25.0);
    EXPECT_EQ(info.rateNumerator, 25);
    EXPECT_EQ(info.rateDenominator, 1);
    EXPECT_EQ(info.frameCount, 10);
    EXPECT_EQ(info.codecName, u"H.264");
    EXPECT_EQ(info.loopDuration, 0);
    EXPECT_FALSE(info.hasAlpha);
    // In microseconds: 1'000'000 / 25.
    EXPECT_DOUBLE_EQ(video->frameDuration(), 40'000.0);
    EXPECT_EQ(video->pixelFormatName(), u"YUV420P");
    EXPECT_EQ(video->cursorFrame, -1);
}

TEST_F(VideoObjects, NamesThreadsAndAspectClasses) {
    const std::pair<int32_t, const char16_t*> codecs[] = {
        {AV_CODEC_ID_MPEG2VIDEO, u"MPEG-2"}, {AV_CODEC_ID_MPEG4, u"MPEG-4"}, {AV_CODEC_ID_H264, u"H.264"},
        {AV_CODEC_ID_VP9, u"VP9"},           {AV_CODEC_ID_HEVC, u"HEVC"},    {AV_CODEC_ID_AV1, u"video"}};
    // AV1 is not among the named codecs and gets the general word.
    for (const auto& [id, name] : codecs) EXPECT_EQ(videoCodecName(id), name) << id;
    const std::pair<int32_t, const char16_t*> formats[] = {
        {AV_PIX_FMT_YUV420P, u"YUV420P"},         {AV_PIX_FMT_YUVJ420P, u"YUVJ420P"}, {AV_PIX_FMT_NV12, u"NV12"},
        {AV_PIX_FMT_YUV420P10LE, u"YUV420P10LE"}, {AV_PIX_FMT_NONE, u"none"},         {AV_PIX_FMT_RGBA, u"format 26"}};
    // A format without a name of its own is shown by its number in FFmpeg's list, 26 for RGBA.
    for (const auto& [format, name] : formats) EXPECT_EQ(videoPixelFormatName(format), name) << format;

    struct Threads {
        int32_t processors;
        bool supported;
        bool allowed;
        int32_t expected;
    };
    // Eight processors give 6 threads, while 4 and 16 give as many threads as processors. If the
    // codec does not support threads or they are not allowed, one remains. The 16 is just a
    // request, which the decoder clamps to 8 when its codec opens.
    for (const Threads c : {Threads{8, true, true, 6}, Threads{4, true, true, 4}, Threads{16, true, true, 16},
                            Threads{8, false, true, 1}, Threads{8, true, false, 1}})
        EXPECT_EQ(videoDecodingThreads(c.processors, c.supported, c.allowed), c.expected) << c.processors;

    // The decoder's 16:9 class is the media information's 1, and 4:3 its 2.
    EXPECT_EQ(open(u"anamorphic.mp4")->info().aspectClass, 1);
    EXPECT_EQ(open(smallClip)->info().aspectClass, 2);
    // Neither of the two known ratios, so class 0.
    EXPECT_EQ(open(u"ten_bit.mp4")->info().aspectClass, 0);
    EXPECT_EQ(open(u"clip_vp9.webm")->info().codecName, u"VP9");
    EXPECT_EQ(open(u"clip_mpeg4.avi")->info().codecName, u"MPEG-4");
}

TEST_F(VideoObjects, StepsForwardInsideTheWindowAndSeeksOtherwise) {
    Ref<VideoObject> video = open(smallClip);
    // The current frame again decodes nothing.
    counts.received = 0;
    ASSERT_TRUE(video->seekToFrame(0));
    EXPECT_EQ(counts.received, 0);
    // Five frames ahead: five decodes, no seek.
    ASSERT_TRUE(video->seekToFrame(5));
    EXPECT_EQ(counts.received, 5);
    EXPECT_EQ(video->currentFrame(), 5);
    // Frame 5 at 40'000 microseconds per frame.
    EXPECT_EQ(frameTime(*video), 200'000);
    // Behind the current frame: a seek to the key frame at 0 and forward to frame 2.
    counts.received = 0;
    ASSERT_TRUE(video->seekToFrame(2));
    // Frames 0, 1 and 2: everything from the key frame on has to be decoded again to reach the
    // wanted one.
    EXPECT_EQ(counts.received, 3);
    EXPECT_EQ(video->currentFrame(), 2);
    EXPECT_EQ(frameTime(*video), 80'000);
    // A negative index is frame 0.
    ASSERT_TRUE(video->seekToFrame(-4));
    EXPECT_EQ(video->currentFrame(), 0);
    EXPECT_EQ(frameTime(*video), 0);
}

TEST_F(VideoObjects, SteppingForwardTakesOutOnlyTheWantedFrame) {
    Ref<VideoObject> video = open(hardwareClip, true);
    ASSERT_TRUE(video->usesHardwareDecoding());
    // From here on the decoder's frames count as hardware frames, which are transferred when taken.
    hardwareDecoding.ready = true;
    // The format the clip's software frames have anyway, so they are taken for hardware frames.
    // The state changes after the open, because a codec opened with hardware ready would need a
    // device.
    hardwareDecoding.pixelFormat = AV_PIX_FMT_YUV420P;
    ASSERT_TRUE(video->seekToFrame(4));
    // One from the open and four for the steps to frame 4.
    EXPECT_EQ(counts.received, 1 + 4);
    // Frames 1 to 3 are decoded but stay where they are. A transfer for each would cost time for
    // pictures nobody sees.
    EXPECT_EQ(counts.transfers, 1);
    // At 100 frames per second, frame 4 lies at 4 * 10'000 microseconds.
    EXPECT_EQ(frameTime(*video), 40'000);
    EXPECT_EQ(video->currentFrame(), 4);
}

TEST_F(VideoObjects, PastTheEndTheLastFrameIsFoundKeptAndClampedTo) {
    Ref<VideoObject> video = open(smallClip);
    // Running out of frames on the way is no failure: the last one found is kept as the answer.
    ASSERT_TRUE(video->seekToFrame(100));
    // The number of the last frame is known from here on, and larger requests are cut down to it.
    EXPECT_EQ(video->lastFrame(), 9);
    EXPECT_EQ(video->currentFrame(), 9);
    EXPECT_EQ(frameTime(*video), 360'000);
    // Later requests beyond it are frame 9, which is current: nothing is decoded.
    counts.received = 0;
    ASSERT_TRUE(video->seekToFrame(60));
    EXPECT_EQ(video->currentFrame(), 9);
    EXPECT_EQ(counts.received, 0);
    // Frames before it are still reached.
    ASSERT_TRUE(video->seekToFrame(3));
    EXPECT_EQ(frameTime(*video), 120'000);
}

TEST_F(VideoObjects, AnEleventhVideoAskingForHardwareDecodesInSoftware) {
    // Slots may be in use already, so the test counts from here and takes whatever is left.
    const int32_t before = hardwareDecoderSlotsInUse();
    int32_t held = 0;
    while (acquireHardwareDecoderSlot()) ++held;
    EXPECT_EQ(before + held, mediaTexts::hardwareDecoderSlots);
    {
        Ref<VideoObject> eleventh = open(hardwareClip, true);
        EXPECT_FALSE(eleventh->usesHardwareDecoding());
        EXPECT_FALSE(eleventh->decoder()->hardwareRequested);
        // The refused video must leave the count alone, neither taking a slot nor releasing one it
        // never had.
        EXPECT_EQ(hardwareDecoderSlotsInUse(), mediaTexts::hardwareDecoderSlots);
    }
    // Frees a single slot, so that the next video can have it.
    releaseHardwareDecoderSlot();
    {
        Ref<VideoObject> tenth = open(hardwareClip, true);
        EXPECT_TRUE(tenth->usesHardwareDecoding());
        EXPECT_TRUE(tenth->decoder()->hardwareRequested);
        EXPECT_EQ(hardwareDecoderSlotsInUse(), mediaTexts::hardwareDecoderSlots);
        // A video too small for hardware gives its slot back at the open.
        Ref<VideoObject> small = open(smallClip, true);
        EXPECT_FALSE(small->usesHardwareDecoding());
    }
    // The slot comes back when the video object is destroyed at the end of the block.
    EXPECT_EQ(hardwareDecoderSlotsInUse(), mediaTexts::hardwareDecoderSlots - 1);
    // Starts at 1 because one of the held slots was released above; releasing it twice would spoil
    // the count.
    for (int32_t i = 1; i < held; ++i) releaseHardwareDecoderSlot();
    EXPECT_EQ(hardwareDecoderSlotsInUse(), before);
}

TEST_F(VideoObjects, AHardwareOpenThatFailsReopensInSoftwareOnce) {
    const int32_t before = hardwareDecoderSlotsInUse();
    // A device that is ready but missing: the hardware codec does not open.
    hardwareDecoding.ready = true;
    hardwareDecoding.deviceRef = nullptr;
    Ref<VideoObject> video = open(hardwareClip, true);
    // One open for the attempt in hardware and one for the software decoder that replaces it.
    EXPECT_EQ(counts.inputsOpened, 2);
    EXPECT_FALSE(video->usesHardwareDecoding());
    // The slot taken for the attempt is given back, since the video no longer uses hardware.
    EXPECT_EQ(hardwareDecoderSlotsInUse(), before);
    EXPECT_EQ(video->currentFrame(), 0);
    EXPECT_EQ(frameTime(*video), 0);
    ASSERT_TRUE(video->seekToFrame(3));
    EXPECT_EQ(frameTime(*video), 30'000);
}

TEST_F(VideoObjects, MoreThanFiveFailedRequestsGoOnInSoftware) {
    const int32_t before = hardwareDecoderSlotsInUse();
    Ref<VideoObject> video = open(hardwareClip, true);
    ASSERT_TRUE(video->usesHardwareDecoding());
    // Marked after the open, so the first frame still decodes and the failures begin with the
    // first request.
    failFrames(*video);
    for (int32_t i = 1; i <= mediaTexts::failedDecodeLimit; ++i) {
        EXPECT_FALSE(video->seekToFrame(2));
        EXPECT_EQ(video->failedDecodes(), i);
        // A failed request leaves no current frame, so asking for the same number again really
        // decodes again.
        EXPECT_EQ(video->currentFrame(), -1);
        // Up to the limit the video stays with hardware, so a few bad frames do not cost it the
        // faster decoder.
        EXPECT_TRUE(video->usesHardwareDecoding());
    }
    // The sixth: the decoder is made again in software and answers the frame.
    ASSERT_TRUE(video->seekToFrame(2));
    // The new decoder brings a codec context without the mark, which is why this request succeeds
    // where the earlier ones failed.
    EXPECT_FALSE(video->usesHardwareDecoding());
    EXPECT_FALSE(video->decoder()->hardwareRequested);
    EXPECT_EQ(video->currentFrame(), 2);
    EXPECT_EQ(frameTime(*video), 20'000);
    EXPECT_EQ(hardwareDecoderSlotsInUse(), before);
    EXPECT_EQ(counts.inputsOpened, 2);
}

TEST_F(VideoObjects, FailedRequestsInSoftwareAreOnlyFailures) {
    Ref<VideoObject> video = open(smallClip);
    failFrames(*video);
    // Eight requests are more than the limit that makes a hardware video change over.
    for (int32_t i = 0; i < 8; ++i) EXPECT_FALSE(video->seekToFrame(3));
    EXPECT_EQ(video->failedDecodes(), 0);
    // There is nothing to fall back to from software, so the file is not opened again and the
    // failures are not counted.
    EXPECT_EQ(counts.inputsOpened, 1);
}

TEST_F(VideoObjects, TheCurrentFrameGoesIntoSurfacesAndPictures) {
    Ref<VideoObject> video = open(smallClip);
    ASSERT_TRUE(video->seekToFrame(4));
    auto surface = CpuMediaSurface::create(64, 48, CpuMediaSurface::Layout::planar);
    ASSERT_TRUE(video->readFramePlanes(surface.get()));
    EXPECT_EQ(surface->commits, 1);
    // Each locked plane must be unlocked again, or the surface could not be used further.
    EXPECT_EQ(surface->locks, surface->unlocks);
    EXPECT_FALSE(surface->untouched(PlaneKind::y));

    // What the decoder's own conversion makes of the same frame.
    auto expected = createRowImage(64, 48, bgra32Format);
    Ref<FrameScaler> scaler;
    // Converts the decoder's frame directly, as the measure for what the video object delivers.
    ASSERT_TRUE(frameToBitmap32(expected.get(), video->decoder()->currentFrame(),
                                video->decoder()->frameInfo().pixelFormat, scaler));
    auto picture = createRowImage(64, 48, bgra32Format);
    ASSERT_TRUE(video->readFrameBitmap(picture.get()));
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(picture->row32(y)[x], expected->row32(y)[x]) << x << "," << y;

    // A surface that refuses its plane is not committed.
    auto refusing = CpuMediaSurface::create(64, 48, CpuMediaSurface::Layout::planar);
    // Refuses a chroma plane, so the failure can strike when part of the surface is already in
    // use.
    refusing->refusedLock = PlaneKind::u;
    EXPECT_FALSE(video->readFramePlanes(refusing.get()));
    EXPECT_EQ(refusing->commits, 0);
}

TEST_F(VideoObjects, WhatIsNoVideoGivesNoObjectAndReleasesTheStream) {
    // Builds a file that begins like a real clip but breaks off, which gets further into the
    // opening than plain garbage does.
    const Bytes truncated = [] {
        Ref<Stream> clip = openClip(smallClip);
        Bytes bytes(static_cast<std::size_t>(clip->size()));
        clip->readExact(bytes.data(), static_cast<int32_t>(bytes.size()));
        // The header and a little of the first frame.
        bytes.resize(600);
        return bytes;
    }();
    const AnsiString garbage(3000, 'x');
    for (Ref<Stream> stream : {Ref<Stream>(StringStream::create(garbage)),
                               Ref<Stream>(StringStream::create(AnsiString(truncated.begin(), truncated.end())))}) {
        // Read here and not assumed to be 1, because the list the loop runs over holds references
        // too.
        const int32_t held = stream->referenceCount();
        // The reference the call is given.
        RefCountedObject::addRef(stream.get());
        // The call takes over the reference it is given and must release it on failure as well;
        // otherwise the count below would be one higher.
        EXPECT_FALSE(createVideoObject(stream.get(), true, u"clip.mp4", true, true));
        EXPECT_EQ(stream->referenceCount(), held);
    }
    // Without a stream there is no object either, and nothing to release.
    EXPECT_FALSE(createVideoObject(nullptr, false, u"clip.mp4", false, false));
}

} // namespace
} // namespace zt::test

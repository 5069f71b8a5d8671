/*
 * Loads real clips and made-up streams through loadVideoPoster and checks both the picture it
 * answers with and the state it leaves the stream in. The poster comes out as level 0 of an image
 * source, 32 bits deep for a clip with alpha and 24 bits otherwise. Position and reference count
 * of the stream matter as much as the pixels, because another reader may take it afterwards. Two
 * further tests call ensureBitmapSize directly and go through loadImage after registering the
 * loader.
 */
#include "media/video/video_poster_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/pixel_format.h"
#include "media/ffmpeg/hardware_decoding.h"
#include "media/ffmpeg/media_availability.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

class VideoPosters : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no clip is opened when
    // the media libraries are missing.
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
};

TEST_F(VideoPosters, AlphaGivesA32BitPictureAndEverythingElse24) {
    struct Case {
        const char16_t* name;
        int32_t width;
        int32_t height;
        PixelFormat* format;
    };
    const Case cases[] = {
        {u"alpha_png.mov", 16, 8, bgra32Format},
        {u"clip_h264.mp4", 64, 48, bgr24Format},
        {u"ten_bit.mp4", 32, 16, bgr24Format},
        {u"full_range.mkv", 16, 16, bgr24Format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        Ref<Stream> stream = openClip(c.name);
        // The third argument is false, so the loader is handed no reference and the test's own one
        // keeps the stream alive.
        Ref<ImageSource> source = loadVideoPoster(stream.get(), c.name, false, SourceSetup{});
        ASSERT_TRUE(source);
        EXPECT_EQ(source->info().name, c.name);
        Image* picture = source->level(0, nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
        EXPECT_EQ(picture->format(), c.format);
        // The stream is back where it was, for whoever reads it next.
        EXPECT_EQ(stream->position(), 0);
    }
}

TEST_F(VideoPosters, TheAlphaOfTheFirstFrameIsKept) {
    Ref<Stream> stream = openClip(u"alpha_png.mov");
    Ref<ImageSource> source = loadVideoPoster(stream.get(), u"alpha_png.mov", false, SourceSetup{});
    ASSERT_TRUE(source);
    // Alpha is the fourth byte of a 32-bit pixel, so column 3 of row 2 is read at byte 4 * 3 + 3 =
    // 15 and must hold 48. The last column gives 240, which still fits a byte.
    auto* picture = dynamic_cast<RowImage*>(source->level(0, nullptr, nullptr));
    ASSERT_NE(picture, nullptr);
    // 16 more per column.
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(picture->row(2)[4 * x + 3], 16 * x) << x;
}

TEST_F(VideoPosters, WhatIsNoVideoLeavesTheStreamWhereItWas) {
    struct Case {
        const char16_t* name;
        Ref<Stream> stream;
    };
    const Case cases[] = {
        {u"notes.mp4", StringStream::create(AnsiString(5000, 'x'))},
        // Sound with a cover picture: the picture is no video.
        {u"tone_cover.mp3", openClip(u"tone_cover.mp3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        // Starting at 7 instead of 0 tells a restored position apart from a plain rewind to the
        // beginning.
        c.stream->seek(7);
        EXPECT_FALSE(loadVideoPoster(c.stream.get(), c.name, false, SourceSetup{}));
        EXPECT_EQ(c.stream->position(), 7);
    }
}

TEST_F(VideoPosters, HardwareDecodingIsNeverAsked) {
    // A hardware device that looks ready but has no device: a decoder asked to use it would
    // open no codec.
    const bool wasReady = std::exchange(hardwareDecoding.ready, true);
    // Both fields are global state shared with other tests. The check below is an EXPECT, which
    // goes on after a failure, so the two restoring lines at the end still run.
    AVBufferRef* device = std::exchange(hardwareDecoding.deviceRef, nullptr);
    Ref<Stream> stream = openClip(u"clip_h264.mp4");
    EXPECT_TRUE(loadVideoPoster(stream.get(), u"clip_h264.mp4", false, SourceSetup{}));
    hardwareDecoding.ready = wasReady;
    hardwareDecoding.deviceRef = device;
}

// A setup whose function raises: building the answer fails after the poster was decoded.
LevelHook failingSetup(void*, const ImageInfo&) {
    throw std::runtime_error("no answer");
}

TEST_F(VideoPosters, AnOwnedStreamGoesOnlyWithAnAnswer) {
    Ref<Stream> stream = openClip(u"clip_h264.mp4");
    // The test's own reference plus the one handed over.
    stream->addRef();
    const SourceSetup failing{failingSetup, nullptr};
    // The exception from the setup must not reach the caller: it becomes an empty answer, and the
    // handed reference stays with the caller.
    EXPECT_FALSE(loadVideoPoster(stream.get(), u"clip_h264.mp4", true, failing));
    EXPECT_EQ(stream->referenceCount(), 2) << "kept for the registry's next loader";
    EXPECT_EQ(stream->position(), 0);
    Ref<Stream> notVideo = StringStream::create(AnsiString(100, 'x'));
    notVideo->addRef();
    EXPECT_FALSE(loadVideoPoster(notVideo.get(), u"notes.mp4", true, SourceSetup{}));
    EXPECT_EQ(notVideo->referenceCount(), 2);
    // The refused stream still carries the reference that was offered, so the test gives it up
    // itself and the Ref drops the last one.
    notVideo->free();
    // With an answer, the handed reference is given up.
    EXPECT_TRUE(loadVideoPoster(stream.get(), u"clip_h264.mp4", true, SourceSetup{}));
    EXPECT_EQ(stream->referenceCount(), 1);
}

TEST_F(VideoPosters, BitmapsOfTheFramesSizeAndDepth) {
    VideoFrameInfo frame;
    frame.width = 8;
    frame.height = 4;
    frame.pixelFormat = AV_PIX_FMT_YUV420P;
    // Starts empty, so the first call has to create the bitmap and later calls decide whether to
    // keep or replace it.
    Ref<RowImage> bitmap;
    ASSERT_TRUE(ensureBitmapSize(bitmap, frame));
    EXPECT_EQ(bitmap->format(), bgr24Format);
    // One of the right size and depth is kept.
    RowImage* first = bitmap.get();
    ASSERT_TRUE(ensureBitmapSize(bitmap, frame));
    EXPECT_EQ(bitmap.get(), first);
    // Only the pixel format changes here, at the same 8 x 4, so depth alone must be enough to
    // replace the bitmap.
    frame.pixelFormat = AV_PIX_FMT_YUVA420P;
    ASSERT_TRUE(ensureBitmapSize(bitmap, frame));
    EXPECT_EQ(bitmap->format(), bgra32Format);
    frame.width = 9;
    ASSERT_TRUE(ensureBitmapSize(bitmap, frame));
    EXPECT_EQ(bitmap->width(), 9);
    // No size, or one no picture may have: no bitmap.
    for (int32_t width : {0, -1, 70000}) {
        frame.width = width;
        // In the first round the bitmap from the 9 x 4 frame is still held, so a refusal must also
        // drop the old one.
        EXPECT_FALSE(ensureBitmapSize(bitmap, frame));
        EXPECT_FALSE(bitmap);
    }
}

TEST_F(VideoPosters, TheLoaderRegistryGivesVideoPosters) {
    static bool registered = false;
    // The exchange returns the old value, so the loader is registered once per process even when
    // the test is run repeatedly.
    if (!std::exchange(registered, true)) registerVideoLoader({u"*.mkv"});
    Ref<Stream> stream = openClip(u"interlaced.mkv");
    Ref<ImageHandle> handle = loadImage(stream.get(), u"clip.mkv");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->info().width, 32);
    EXPECT_EQ(handle->info().format, bgr24Format);
}

} // namespace
} // namespace zt::test

/*
 * Converts decoded FFmpeg frames into the planes of an in-memory surface and into 24 and 32 bit
 * bitmaps, then reads the bytes back. A frame whose layout suits the surface is copied directly;
 * other accepted formats, and the bitmaps, go through a FrameScaler that the conversion leaves in
 * the reference it is given, so that later calls can reuse it. Lock counters and sentinel bytes
 * show what a conversion touched besides the pixels it was meant to write. The FFmpeg entry table
 * has to be filled before a frame is made, because TestFrame calls through it.
 */
#include "media/video/frame_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/pictures/pixel_format.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"
#include "tests/media/cpu_media_surface.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/test_frames.h"

namespace zt::test {
namespace {

using Layout = CpuMediaSurface::Layout;
// Also fills the memory behind the bitmaps below, where a byte that no longer holds it counts as
// written.
constexpr uint8_t sentinel = CpuMediaSurface::sentinel;

// GoogleTest builds a new fixture for each test, so the scaler reference starts out empty and a
// test can tell whether its own conversions made one.
class FrameConversion : public ::testing::Test {
protected:
    // Asking for availability also loads the entry table. A fatal failure here keeps the test body
    // from running, so no frame is made through empty slots.
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
    Ref<FrameScaler> scaler;
};

// A 4:2:0 frame whose luma byte at (x, y) is 10 * y + x and whose chroma bytes are 100 + x
// (U) and 200 + x (V).
void fillYuv420(const TestFrame& frame) {
    const AVFrame* f = frame.get();
    for (int32_t y = 0; y < f->height; ++y)
        for (int32_t x = 0; x < f->width; ++x) frame.row(0, y)[x] = static_cast<uint8_t>(10 * y + x);
    // FFmpeg rounds chroma sizes up: a 5 x 3 frame carries 3 x 2 chroma samples, and all of them
    // are filled, including the ones a rounded-down surface leaves behind.
    for (int32_t y = 0; y < (f->height + 1) / 2; ++y)
        for (int32_t x = 0; x < (f->width + 1) / 2; ++x) {
            frame.row(1, y)[x] = static_cast<uint8_t>(100 + x);
            frame.row(2, y)[x] = static_cast<uint8_t>(200 + x);
        }
}

TEST_F(FrameConversion, AnOddSizedPlanarSurfaceGetsWholeLumaAndRoundedDownChroma) {
    TestFrame frame(AV_PIX_FMT_YUV420P, 5, 3);
    fillYuv420(frame);
    auto surface = CpuMediaSurface::create(5, 3, Layout::planar, 2);
    ASSERT_TRUE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(surface->byteAt(PlaneKind::y, x, y), 10 * y + x);
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::y, 5, 3));
    // 5 x 3 has chroma planes of 2 x 1: the odd last column and row are not copied.
    EXPECT_EQ(surface->byteAt(PlaneKind::u, 0, 0), 100);
    EXPECT_EQ(surface->byteAt(PlaneKind::u, 1, 0), 101);
    EXPECT_EQ(surface->byteAt(PlaneKind::v, 1, 0), 201);
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::u, 2, 1));
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::v, 2, 1));
    // One lock for each of the three planes, and each is released again.
    EXPECT_EQ(surface->locks, 3);
    EXPECT_EQ(surface->unlocks, 3);
    // Committing is the frame's owner's business.
    EXPECT_EQ(surface->commits, 0);
    EXPECT_FALSE(scaler) << "a direct copy needs no scaler";
}

TEST_F(FrameConversion, Nv12ChromaIsSplitIntoItsTwoPlanes) {
    TestFrame frame(AV_PIX_FMT_NV12, 4, 2, 50);
    const uint8_t chroma[] = {0x10, 0x20, 0x11, 0x21}; // U0 V0 U1 V1
    // A 4 x 2 NV12 frame has a single chroma row of two U V pairs. They replace the fill there,
    // while the luma keeps its 50 for the last check.
    std::copy(std::begin(chroma), std::end(chroma), frame.row(1, 0));
    auto surface = CpuMediaSurface::create(4, 2, Layout::planar);
    ASSERT_TRUE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_NV12, scaler));
    EXPECT_EQ(surface->byteAt(PlaneKind::u, 0, 0), 0x10);
    EXPECT_EQ(surface->byteAt(PlaneKind::u, 1, 0), 0x11);
    EXPECT_EQ(surface->byteAt(PlaneKind::v, 0, 0), 0x20);
    EXPECT_EQ(surface->byteAt(PlaneKind::v, 1, 0), 0x21);
    EXPECT_EQ(surface->byteAt(PlaneKind::y, 3, 1), 50);
}

TEST_F(FrameConversion, RgbaArrivesAsBgraAndBgraAsItIs) {
    auto surface = CpuMediaSurface::create(2, 1, Layout::rgb32);
    TestFrame rgba(AV_PIX_FMT_RGBA, 2, 1);
    const uint8_t pixel[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::copy(std::begin(pixel), std::end(pixel), rgba.row(0, 0));
    ASSERT_TRUE(frameToImagePlanes(surface.get(), rgba.get(), AV_PIX_FMT_RGBA, scaler));
    // Red and blue change places while green and alpha stay: 11 22 33 44 becomes 33 22 11 44.
    EXPECT_EQ(surface->bgraAt(0, 0), (std::array<uint8_t, 4>{0x33, 0x22, 0x11, 0x44}));
    EXPECT_EQ(surface->bgraAt(1, 0), (std::array<uint8_t, 4>{0x77, 0x66, 0x55, 0x88}));

    TestFrame bgra(AV_PIX_FMT_BGRA, 2, 1);
    std::copy(std::begin(pixel), std::end(pixel), bgra.row(0, 0));
    // The surface still holds the swapped pixels of the first conversion, so a copy that did
    // nothing would fail the check below.
    ASSERT_TRUE(frameToImagePlanes(surface.get(), bgra.get(), AV_PIX_FMT_BGRA, scaler));
    EXPECT_EQ(surface->bgraAt(0, 0), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(FrameConversion, OneColourPlaneTakesOnlyRgbaAndBgraAndPlanesTakeNeither) {
    auto surface = CpuMediaSurface::create(4, 2, Layout::rgb32);
    TestFrame yuv(AV_PIX_FMT_YUV420P, 4, 2, 90);
    EXPECT_FALSE(frameToImagePlanes(surface.get(), yuv.get(), AV_PIX_FMT_YUV420P, scaler));
    // The format is an argument of its own beside the frame: this call names 4:2:2 for the same
    // 4:2:0 frame and is refused as well.
    EXPECT_FALSE(frameToImagePlanes(surface.get(), yuv.get(), AV_PIX_FMT_YUV422P, scaler));
    EXPECT_TRUE(surface->untouched(PlaneKind::bgra32));
    // Whether a refusal comes before or after locking is left open; what counts is that no plane
    // stays locked.
    EXPECT_EQ(surface->unlocks, surface->locks);

    auto planar = CpuMediaSurface::create(4, 2, Layout::planar);
    TestFrame bgra(AV_PIX_FMT_BGRA, 4, 2);
    EXPECT_FALSE(frameToImagePlanes(planar.get(), bgra.get(), AV_PIX_FMT_BGRA, scaler));
    EXPECT_TRUE(planar->untouched(PlaneKind::y));
}

TEST_F(FrameConversion, TenBitFramesGoThroughTheScalerWhichKeepsItsContext) {
    // 10-bit levels 400 (luma) and 512 (chroma) are 100 and 128 in 8 bits.
    TestFrame frame(AV_PIX_FMT_YUV420P10LE, 6, 4);
    for (int32_t plane = 0; plane < 3; ++plane)
        for (int32_t y = 0; y < (plane == 0 ? 4 : 2); ++y) {
            // A 10-bit sample takes two bytes, so the row is addressed as 16-bit values, while the
            // frame's line size stays in bytes.
            auto* row = reinterpret_cast<uint16_t*>(frame.row(plane, y));
            for (int32_t x = 0; x < (plane == 0 ? 6 : 3); ++x) row[x] = plane == 0 ? 400 : 512;
        }
    struct Case {
        const char* what;
        int32_t padding;
        bool evenRows;
        // Whether the scaler writes into the surface's own memory, which is only possible when the
        // rows have a known step and room behind the pixels.
        bool inPlace;
    };
    const Case cases[] = {
        {"rows with room to spare: straight into the planes", 80, true, true},
        {"rows without room: through the scaler's buffer", 0, true, false},
        {"rows of unknown step: through the scaler's buffer", 80, false, false},
    };
    // The scaler outlives each pass, so the second and third cases meet one that has already
    // worked for another surface.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto surface = CpuMediaSurface::create(6, 4, Layout::planar, c.padding, c.evenRows);
        ASSERT_TRUE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_YUV420P10LE, scaler));
        ASSERT_TRUE(scaler);
        EXPECT_EQ(scaler->destinationFormat(), AV_PIX_FMT_YUV420P);
        // The address of the scaler's first output plane tells the two routes apart: it is the
        // surface's luma plane when writing in place and a buffer otherwise.
        EXPECT_EQ(scaler->plane(0) == surface->planeStart(PlaneKind::y), c.inPlace);
        const SwsContext* context = scaler->context();
        ASSERT_NE(context, nullptr);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) EXPECT_NEAR(surface->byteAt(PlaneKind::y, x, y), 100, 1);
        EXPECT_NEAR(surface->byteAt(PlaneKind::u, 2, 1), 128, 1);
        // Written in place, swscale may spill past the picture's width into the padding, so the
        // bytes around the picture are checked only for the buffered routes.
        if (!c.inPlace) {
            EXPECT_TRUE(surface->untouchedOutside(PlaneKind::y, 6, 4));
            EXPECT_TRUE(surface->untouchedOutside(PlaneKind::u, 3, 2));
        }
        // A second frame of the same format and size: the same context.
        ASSERT_TRUE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_YUV420P10LE, scaler));
        // Comparing the pointers shows that the context was kept and not freed and made again.
        EXPECT_EQ(scaler->context(), context);
    }
}

// Counts how often a swscale context is asked for, and asks the library.
int cachedContextCalls = 0;
// The real entry, saved before the counting function takes its slot.
decltype(FFmpegEntryTable::sws_getCachedContext) librarysCachedContext = nullptr;
// Has the signature of the table's entry and passes its arguments on unchanged, so conversions
// work as usual while being counted. A plain function pointer carries no state, hence the globals.
SwsContext* countingCachedContext(SwsContext* context, int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                                  AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                                  const double* parameters) {
    ++cachedContextCalls;
    return librarysCachedContext(context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter,
                                 parameters);
}

TEST_F(FrameConversion, TheContextIsMadeAgainOnlyForAnotherFormatOrSize) {
    // Must come before the swap: it saves the table with the real entry and puts it back at the
    // end of the test, so the counting function does not stay for later tests.
    EntryTableScope entries;
    // Read before the slot is overwritten; afterwards it would yield the counting function, which
    // would then call itself without end.
    librarysCachedContext = ffmpegEntryTable.sws_getCachedContext;
    ffmpegEntryTable.sws_getCachedContext = countingCachedContext;
    // The counter is global and would keep its value if the test ran again in the same process.
    cachedContextCalls = 0;
    TestFrame yuv422(AV_PIX_FMT_YUV422P, 4, 2, 128);
    TestFrame yuv444(AV_PIX_FMT_YUV444P, 4, 2, 128);
    auto surface = CpuMediaSurface::create(4, 2, Layout::planar);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(frameToImagePlanes(surface.get(), yuv422.get(), AV_PIX_FMT_YUV422P, scaler));
    // Three equal frames cost one request: the scaler itself remembers format and size and does
    // not even ask the library again.
    EXPECT_EQ(cachedContextCalls, 1);
    // The size is unchanged here, so the format alone causes the second request; the larger frame
    // below keeps the format and changes only the size.
    EXPECT_TRUE(frameToImagePlanes(surface.get(), yuv444.get(), AV_PIX_FMT_YUV444P, scaler));
    EXPECT_EQ(cachedContextCalls, 2);
    TestFrame larger(AV_PIX_FMT_YUV444P, 8, 4, 128);
    auto largerSurface = CpuMediaSurface::create(8, 4, Layout::planar);
    EXPECT_TRUE(frameToImagePlanes(largerSurface.get(), larger.get(), AV_PIX_FMT_YUV444P, scaler));
    EXPECT_EQ(cachedContextCalls, 3);
}

TEST_F(FrameConversion, AGreySurfaceGetsTheLumaOnlyAsRgb565) {
    TestFrame frame(AV_PIX_FMT_YUV420P, 3, 2);
    fillYuv420(frame);
    // Replaces the 12 that the pattern put there, so that the brightest level is covered too: 255
    // has to set all sixteen bits.
    frame.row(0, 1)[2] = 0xFF;
    auto surface = CpuMediaSurface::create(3, 2, Layout::grey, 1);
    ASSERT_TRUE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler));
    EXPECT_EQ(surface->grey565At(0, 0), 0);
    // Luma 11 is grey 11: red and blue 11 / 8, green 11 / 4.
    EXPECT_EQ(surface->grey565At(1, 1), (11 / 8) * 2048 + (11 / 4) * 32 + 11 / 8);
    EXPECT_EQ(surface->grey565At(2, 0), greyValue565(2));
    EXPECT_EQ(surface->grey565At(2, 1), 0xFFFF);
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::grey565, 3, 2));
    // The same for NV12 and for a format that needs the scaler.
    TestFrame nv12(AV_PIX_FMT_NV12, 3, 2, 0x80);
    ASSERT_TRUE(frameToImagePlanes(surface.get(), nv12.get(), AV_PIX_FMT_NV12, scaler));
    EXPECT_EQ(surface->grey565At(2, 1), greyValue565(0x80));
    TestFrame yuv444(AV_PIX_FMT_YUV444P, 3, 2, 0x40);
    ASSERT_TRUE(frameToImagePlanes(surface.get(), yuv444.get(), AV_PIX_FMT_YUV444P, scaler));
    EXPECT_EQ(surface->grey565At(1, 0), greyValue565(0x40));
    // Colour frames have no luma to show.
    TestFrame bgra(AV_PIX_FMT_BGRA, 3, 2);
    EXPECT_FALSE(frameToImagePlanes(surface.get(), bgra.get(), AV_PIX_FMT_BGRA, scaler));
}

TEST_F(FrameConversion, AFrameWithoutFormatIsRejectedBeforeLocking) {
    TestFrame frame(AV_PIX_FMT_YUV420P, 4, 2);
    auto surface = CpuMediaSurface::create(4, 2, Layout::planar);
    // -1 is AV_PIX_FMT_NONE, the value of a frame whose format is not set.
    EXPECT_FALSE(frameToImagePlanes(surface.get(), frame.get(), -1, scaler));
    EXPECT_FALSE(frameToImagePlanes(surface.get(), nullptr, AV_PIX_FMT_YUV420P, scaler));
    // Both refusals come before the surface is touched, so there is nothing to unlock.
    EXPECT_EQ(surface->locks, 0);
}

TEST_F(FrameConversion, APlaneThatCannotBeLockedUnlocksTheOthers) {
    TestFrame frame(AV_PIX_FMT_YUV420P, 4, 2, 7);
    auto surface = CpuMediaSurface::create(4, 2, Layout::planar);
    surface->refusedLock = PlaneKind::v;
    EXPECT_FALSE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler));
    // The count includes the refused attempt: three planes were asked for, two were granted, and
    // just those two are unlocked.
    EXPECT_EQ(surface->locks, 3);
    EXPECT_EQ(surface->unlocks, 2);
    // No pixel is written until all planes are locked, so a refusal does not leave half a picture.
    EXPECT_TRUE(surface->untouched(PlaneKind::y));
    // A refused unlock fails the frame, though it was written.
    surface->refusedLock.reset();
    surface->refuseUnlock = true;
    EXPECT_FALSE(frameToImagePlanes(surface.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler));
    // The 7 of the frame has arrived although the call returned false: a false result does not
    // mean that the surface is unchanged.
    EXPECT_EQ(surface->byteAt(PlaneKind::y, 0, 0), 7);
}

TEST_F(FrameConversion, AlphaFormats) {
    struct Case {
        // A plain integer and not an AVPixelFormat, so that -1 for a missing format can be asked
        // about too.
        int32_t format;
        bool alpha;
    };
    // Packed and planar colour formats with alpha count, in either byte order and at 8 or 16 bits.
    // Grey with alpha (YA8, YA16) is expected to give false, and the unused byte of 0RGB is no
    // alpha.
    const Case cases[] = {
        {AV_PIX_FMT_ARGB, true},         {AV_PIX_FMT_RGBA, true},      {AV_PIX_FMT_ABGR, true},
        {AV_PIX_FMT_BGRA, true},         {AV_PIX_FMT_YUVA420P, true},  {AV_PIX_FMT_YUVA422P, true},
        {AV_PIX_FMT_YUVA444P16LE, true}, {AV_PIX_FMT_RGBA64BE, true},  {AV_PIX_FMT_BGRA64LE, true},
        {AV_PIX_FMT_GBRAP, true},        {AV_PIX_FMT_GBRAP16LE, true}, {AV_PIX_FMT_YA8, false},
        {AV_PIX_FMT_YA16LE, false},      {AV_PIX_FMT_YUV420P, false},  {AV_PIX_FMT_RGB24, false},
        {AV_PIX_FMT_0RGB, false},        {AV_PIX_FMT_GBRP, false},     {-1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pixelFormatHasAlpha(c.format), c.alpha) << c.format;
}

TEST_F(FrameConversion, DirectCopiesWriteTheOverlapOfFrameAndSurface) {
    // A frame smaller than its surface, as after a size change mid-stream: what the frame has
    // is copied and nothing is read past its end (the sanitizer build would tell).
    TestFrame small(AV_PIX_FMT_YUV420P, 4, 2);
    fillYuv420(small);
    auto surface = CpuMediaSurface::create(8, 6, Layout::planar);
    ASSERT_TRUE(frameToImagePlanes(surface.get(), small.get(), AV_PIX_FMT_YUV420P, scaler));
    // 10 * 1 + 3, the last luma byte of the small frame's second row.
    EXPECT_EQ(surface->byteAt(PlaneKind::y, 3, 1), 13);
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::y, 4, 2));
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::u, 2, 1));
    // A larger frame fills the surface and no more.
    TestFrame large(AV_PIX_FMT_YUV420P, 12, 8);
    fillYuv420(large);
    // Goes into the same surface, over what the small frame left. The surface's last luma byte at
    // (7, 5) becomes 10 * 5 + 7 = 57, and its last V byte at (3, 2) becomes 200 + 3.
    ASSERT_TRUE(frameToImagePlanes(surface.get(), large.get(), AV_PIX_FMT_YUV420P, scaler));
    EXPECT_EQ(surface->byteAt(PlaneKind::y, 7, 5), 57);
    EXPECT_EQ(surface->byteAt(PlaneKind::v, 3, 2), 203);
    // The same for NV12 and for the colour and grey planes.
    TestFrame nv12(AV_PIX_FMT_NV12, 2, 2, 9);
    // A new surface, because the large frame has overwritten the old one and its sentinels are
    // gone.
    auto fresh = CpuMediaSurface::create(8, 6, Layout::planar);
    ASSERT_TRUE(frameToImagePlanes(fresh.get(), nv12.get(), AV_PIX_FMT_NV12, scaler));
    EXPECT_TRUE(fresh->untouchedOutside(PlaneKind::y, 2, 2));
    // A 2 x 2 frame has one chroma sample for each of U and V.
    EXPECT_TRUE(fresh->untouchedOutside(PlaneKind::v, 1, 1));
    TestFrame rgba(AV_PIX_FMT_RGBA, 3, 1, 1);
    auto colour = CpuMediaSurface::create(5, 4, Layout::rgb32);
    ASSERT_TRUE(frameToImagePlanes(colour.get(), rgba.get(), AV_PIX_FMT_RGBA, scaler));
    EXPECT_TRUE(colour->untouchedOutside(PlaneKind::bgra32, 3, 1));
    auto grey = CpuMediaSurface::create(5, 4, Layout::grey);
    ASSERT_TRUE(frameToImagePlanes(grey.get(), small.get(), AV_PIX_FMT_YUV420P, scaler));
    EXPECT_TRUE(grey->untouchedOutside(PlaneKind::grey565, 4, 2));
}

TEST_F(FrameConversion, TheScalerRefusesAFrameOfAnotherSize) {
    TestFrame small(AV_PIX_FMT_YUV422P, 4, 2);
    auto surface = CpuMediaSurface::create(8, 6, Layout::planar);
    // 4:2:2 has no direct copy to these planes and needs the scaler, which does not trim to the
    // overlap as the direct copies do: 4 x 2 against 8 x 6 is refused.
    EXPECT_FALSE(frameToImagePlanes(surface.get(), small.get(), AV_PIX_FMT_YUV422P, scaler));
    EXPECT_TRUE(surface->untouched(PlaneKind::y));
    // The planes were already locked when the sizes were compared, so the refusal has to release
    // all three.
    EXPECT_EQ(surface->unlocks, 3);
    // Bitmaps follow the same rule at both depths.
    for (PixelFormat* format : {bgr24Format, bgra32Format}) {
        Ref<RowImage> bitmap = createRowImage(8, 6, format);
        EXPECT_FALSE(format == bgr24Format ? frameToBitmap24(bitmap.get(), small.get(), AV_PIX_FMT_YUV422P, scaler)
                                           : frameToBitmap32(bitmap.get(), small.get(), AV_PIX_FMT_YUV422P, scaler));
    }
}

TEST_F(FrameConversion, FullRangeLevelsAreMappedToLimitedRange) {
    struct Level {
        uint8_t full;
        uint8_t luma;
        uint8_t chroma;
    };
    // Luma 0..255 onto 16..235, chroma onto 16..240 with 128 kept.
    const Level levels[] = {{0, 16, 16}, {1, 17, 17}, {128, 126, 128}, {200, 188, 192}, {255, 235, 240}};
    for (const Level& level : levels) {
        EXPECT_EQ(limitedLuma(level.full), level.luma) << int(level.full);
        EXPECT_EQ(limitedChroma(level.full), level.chroma) << int(level.full);
    }
    // YUVJ420P, and YUV420P or NV12 marked full range, are mapped; limited YUV420P is not.
    struct Case {
        AVPixelFormat format;
        AVColorRange range;
        bool mapped;
    };
    // The YUVJ format means full range by itself, so an unspecified range still maps it. Plain
    // YUV420P without a stated range counts as limited and is copied byte for byte.
    const Case cases[] = {
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, true},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, true},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, true},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, false},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Ten pixels wide, so that the halved chroma row has five samples, one for each level.
        TestFrame frame(c.format, 10, 2);
        for (int32_t x = 0; x < 5; ++x) {
            frame.row(0, 0)[x] = levels[x].full;
            // In NV12 the U bytes sit at the even places of the shared chroma row, with V between
            // them.
            frame.row(1, 0)[c.format == AV_PIX_FMT_NV12 ? 2 * x : x] = levels[x].full;
        }
        frame.get()->color_range = c.range;
        auto surface = CpuMediaSurface::create(10, 2, Layout::planar);
        ASSERT_TRUE(frameToImagePlanes(surface.get(), frame.get(), c.format, scaler));
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(surface->byteAt(PlaneKind::y, x, 0), c.mapped ? levels[x].luma : levels[x].full);
            EXPECT_EQ(surface->byteAt(PlaneKind::u, x, 0), c.mapped ? levels[x].chroma : levels[x].full);
        }
    }
}

TEST_F(FrameConversion, BitmapsOfBothDepthsWhateverTheirRows) {
    // Mid grey with no colour: every channel near 128 (limited-range luma 126 is grey 128).
    TestFrame frame(AV_PIX_FMT_YUV420P, 6, 4);
    // (126 - 16) * 255 / 219 is 128.1, and chroma of 128 adds no colour.
    frame.fillPlane(0, 4, 126);
    frame.fillPlane(1, 2, 128);
    frame.fillPlane(2, 2, 128);
    // swscale writes whole blocks of pixels past a row's end, and a picture of the frame's size
    // has no row after its last to take them: pictures are always written through the
    // scaler's buffer. Nothing after the picture may change (FFmpeg's writes are not seen by
    // the sanitizer: the guard bytes tell).
    constexpr int32_t guard = 256;
    struct Case {
        const char* what;
        // Bytes between the end of one row's six pixels and the start of the next row.
        int32_t extraBytes;
        // Hands over the rows as separate pointers in reverse order with a step of 0, so the
        // conversion has to ask for each row's address.
        bool rowTable;
    };
    const Case cases[] = {
        {"rows packed tight", 0, false},
        {"rows with room to spare", 64 * 4, false},
        {"rows of unknown step, bottom-up", 0, true},
    };
    for (PixelFormat* format : {bgr24Format, bgra32Format}) {
        const int32_t size = format->bytesPerPixel();
        // Holds the pixels of the first row layout; the other layouts of this depth must give
        // exactly the same bytes.
        std::vector<uint8_t> reference;
        for (const Case& c : cases) {
            SCOPED_TRACE(format->name() + ": " + c.what);
            const int32_t stride = 6 * size + c.extraBytes;
            // Four rows and then the guard: tight 24-bit rows take 4 * 18 = 72 bytes, so the guard
            // starts at byte 72 of 328.
            std::vector<uint8_t> memory(static_cast<std::size_t>(stride * 4 + guard), sentinel);
            std::vector<uint8_t*> rows;
            // With a row table, row 0 points at the last stride of the memory and row 3 at the
            // first.
            for (int32_t y = 0; y < 4; ++y) rows.push_back(memory.data() + (c.rowTable ? 3 - y : y) * stride);
            Ref<RowImage> picture = RowImage::create({6, 4}, format, rows, c.rowTable ? 0 : stride);
            const bool converted = size == 3 ? frameToBitmap24(picture.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler)
                                             : frameToBitmap32(picture.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler);
            ASSERT_TRUE(converted);
            EXPECT_EQ(scaler->destinationFormat(), size == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA);
            EXPECT_NE(scaler->plane(0), memory.data());
            // The gap after each row's pixels must keep its sentinels; with tight rows there is no
            // gap and the loop does nothing.
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 6 * size; x < stride; ++x) ASSERT_EQ(memory[y * stride + x], sentinel);
            for (std::size_t i = static_cast<std::size_t>(stride * 4); i < memory.size(); ++i)
                ASSERT_EQ(memory[i], sentinel) << "written past the picture at " << i;
            std::vector<uint8_t> pixels;
            // Gathers the pixels from the top row down through the picture's own row addresses and
            // leaves out the gaps, so that bottom-up memory compares equal to top-down.
            for (int32_t y = 0; y < 4; ++y) pixels.insert(pixels.end(), picture->row(y), picture->row(y) + 6 * size);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                // The fourth byte of a 32-bit pixel is alpha. The frame has none, so the picture
                // must come out fully opaque.
                if (size == 4 && i % 4 == 3)
                    EXPECT_EQ(pixels[i], 0xFF);
                else
                    EXPECT_NEAR(pixels[i], 128, 2);
            }
            if (reference.empty()) reference = pixels;
            EXPECT_EQ(pixels, reference);
        }
    }
    // A picture of another depth is refused.
    Ref<RowImage> grey = createRowImage(6, 4, grey8Format);
    EXPECT_FALSE(frameToBitmap24(grey.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler));
    EXPECT_FALSE(frameToBitmap32(grey.get(), frame.get(), AV_PIX_FMT_YUV420P, scaler));
    EXPECT_FALSE(frameToBitmap32(nullptr, frame.get(), AV_PIX_FMT_YUV420P, scaler));
}

} // namespace
} // namespace zt::test

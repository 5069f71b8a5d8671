#include "imaging/gif/gif_loader.h"

#include <gtest/gtest.h>

#include "imaging/imaging_constants.h"
#include "tests/imaging/gif/gif_test_files.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::GifBuilder;
using test::GifFrame;
using test::memoryStreamOf;
using test::opaqueColors;

const std::vector<Color> colors = opaqueColors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
const Color red = colors[0], green = colors[1], blue = colors[2], white = colors[3];

// A frame of one index, at (left, top).
GifFrame filled(int left, int top, int width, int height, uint8_t index) {
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices.assign(static_cast<std::size_t>(width) * height, index);
    f.lzw.minimumCodeSize = 2;
    return f;
}

struct Strip {
    Ref<ImageSource> source;
    Bitmap* picture = nullptr;
    GifAnimationInfo* info = nullptr;
};

Strip loadStrip(const Bytes& bytes) {
    Strip s;
    auto stream = memoryStreamOf(bytes);
    s.source = loadGifStrip(stream.get(), u"strip", false, {});
    if (!s.source) return s;
    s.picture = imageAs<Bitmap>(s.source->level(0, nullptr, nullptr));
    s.info = s.source->findAttachment<GifAnimationInfo>();
    return s;
}

// Index 3 is transparent in every frame: no graphic control extension, background index 3.
GifBuilder animation(int width, int height) {
    GifBuilder b;
    b.header(width, height, colors, 3).loopExtension(0);
    return b;
}

TEST(GifLoader, StillFileIsItsImageAlone) {
    const Bytes still = GifBuilder().header(9, 9, colors).image(filled(2, 3, 4, 2, 1)).trailer().bytes();
    for (auto loader : {loadGifFirstFrame, loadGifFirstFrameAlias, loadGifStrip}) {
        auto stream = memoryStreamOf(still);
        Ref<ImageSource> source = loader(stream.get(), u"still", false, {});
        ASSERT_TRUE(source);
        EXPECT_EQ(source->info().width, 4);
        EXPECT_EQ(source->info().height, 2);
        EXPECT_EQ(source->info().format, bgra32Format);
        EXPECT_FALSE(source->findAttachment<GifAnimationInfo>());
        EXPECT_EQ(imageAs<Bitmap>(source->level(0, nullptr, nullptr))->row32(1)[3], green);
    }
}

TEST(GifLoader, LoopingSingleImageIsAOneFrameStrip) {
    Strip s = loadStrip(animation(5, 4).image(filled(1, 1, 2, 2, 2)).trailer().bytes());
    ASSERT_TRUE(s.info);
    EXPECT_EQ(s.picture->width(), 5);
    EXPECT_EQ(s.picture->height(), 4);
    EXPECT_EQ(s.info->frameCount, 1);
    EXPECT_EQ(s.info->columnCount, 1);
    EXPECT_EQ(s.info->rowCount, 1);
    EXPECT_EQ(s.picture->row32(1)[1], blue);
    EXPECT_EQ(s.picture->row32(0)[0], transparentColor);
}

TEST(GifLoader, FrameTiming) {
    GifBuilder b = animation(1, 1);
    for (int delay : {10, 0, 20, 7}) b.graphicControl(1, delay).image(filled(0, 0, 1, 1, 0));
    Strip s = loadStrip(b.trailer().bytes());
    ASSERT_TRUE(s.info);
    EXPECT_EQ(s.info->frameCount, 4);
    EXPECT_EQ(s.info->totalDuration, 100 + 50 + 200 + 70);
    EXPECT_EQ(s.info->averageDelay, 420 / 4);
    EXPECT_EQ(s.info->delays.view(), "100,50,200,70");
    EXPECT_EQ(s.info->loopCount, 0);
    EXPECT_EQ(s.picture->width(), 4);
}

TEST(GifLoader, WithoutLoopExtensionTheFirstRecordHasTheSecondFramesControl) {
    // The load read the second frame's graphic control before the first frame was recorded.
    Bytes bytes = GifBuilder()
                      .header(1, 1, colors)
                      .graphicControl(0, 10)
                      .image(filled(0, 0, 1, 1, 0))
                      .graphicControl(0, 20)
                      .image(filled(0, 0, 1, 1, 1))
                      .trailer()
                      .bytes();
    Strip s = loadStrip(bytes);
    ASSERT_TRUE(s.info);
    EXPECT_EQ(s.info->delays.view(), "200,200");
    EXPECT_EQ(s.picture->row32(0)[0], red);
    EXPECT_EQ(s.picture->row32(0)[1], green);
}

// Three frames on a 30 x 30 screen: frame 0 fills it red, frame 1 is a green 10 x 10 square
// at (10, 10), frame 2 a blue pixel at (0, 0). Index 3 is transparent in every frame, so the
// rest of slots 1 and 2 shows what the disposal rules leave there.
Strip squareOverRed(int disposal0, int disposal1) {
    return loadStrip(animation(30, 30)
                         .graphicControl(disposal0, 1, 3)
                         .image(filled(0, 0, 30, 30, 0))
                         .graphicControl(disposal1, 1, 3)
                         .image(filled(10, 10, 10, 10, 1))
                         .graphicControl(1, 1, 3)
                         .image(filled(0, 0, 1, 1, 2))
                         .trailer()
                         .bytes());
}

TEST(GifLoader, Disposal) {
    struct Case {
        const char* name;
        int disposal0, disposal1;
        // Slot 2's pixel at (15, 15), inside frame 1's square, and at (25, 25), outside it.
        Color inside, outside;
    };
    const Case cases[] = {
        {"keep, keep", 1, 1, green, red},
        {"none, keep", 0, 1, green, red},
        {"keep, clear to background", 1, 2, transparentColor, red},
        {"keep, restore: back to frame 0", 1, 3, red, red},
        // A frame without a disposal is left in place as much as a kept one.
        {"none, restore: back to frame 0", 0, 3, red, red},
        {"restore without a kept frame", 2, 3, transparentColor, transparentColor},
        {"clear to background, keep", 2, 1, green, transparentColor},
        {"unknown disposal", 1, 5, transparentColor, transparentColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip s = squareOverRed(c.disposal0, c.disposal1);
        ASSERT_TRUE(s.info);
        ASSERT_EQ(s.info->frameCount, 3);
        EXPECT_EQ(s.picture->row32(0)[60], blue);
        EXPECT_EQ(s.picture->row32(15)[60 + 15], c.inside);
        EXPECT_EQ(s.picture->row32(25)[60 + 25], c.outside);
    }
}

TEST(GifLoader, ClearedRectangleEndsAtItsEdges) {
    // Frame 1 cleared to background: slot 2 is transparent in exactly frame 1's rectangle
    // (10, 10)-(20, 20) and shows slot 1 around it.
    Strip s = squareOverRed(1, 2);
    ASSERT_TRUE(s.info);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            const Color expected = x == 0 && y == 0 ? blue : inside ? transparentColor : red;
            ASSERT_EQ(s.picture->row32(y)[60 + x], expected) << x << "," << y;
        }
}

// Two frames on a small screen; frame 0 has the given disposal.
Strip twoFrames(int width, int height, int disposal, const GifFrame& frame0, const GifFrame& frame1) {
    return loadStrip(animation(width, height)
                         .graphicControl(disposal, 1, 3)
                         .image(frame0)
                         .graphicControl(1, 1, 3)
                         .image(frame1)
                         .trailer()
                         .bytes());
}

TEST(GifLoader, FrameOutsideItsSlotLeavesItToTheDisposal) {
    // Frame 1 lies right of the 4 x 1 screen: slot 1 is what frame 0's disposal keeps.
    Strip s = twoFrames(4, 1, 1, filled(0, 0, 4, 1, 1), filled(10, 0, 300, 1, 2));
    ASSERT_TRUE(s.info);
    ASSERT_EQ(s.info->frameCount, 2);
    for (int x = 4; x < 8; ++x) EXPECT_EQ(s.picture->row32(0)[x], green) << x;
}

TEST(GifLoader, LaterFramesAreDecodedOnlyWhereTheScreenShowsThem) {
    // On a 4 x 3 screen frame 1 stands at (1, 1) and declares 6 x 5 pixels, index (x + 2y) mod 3;
    // the rest of its slot shows frame 0, red, which it keeps.
    Bytes indices;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) indices.push_back(uint8_t((x + 2 * y) % 3));
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        GifFrame frame1 = filled(1, 1, 6, 5, 0);
        frame1.indices = indices;
        frame1.interlaced = interlaced;
        Strip s = twoFrames(4, 3, 0, filled(0, 0, 4, 3, 0), frame1);
        ASSERT_TRUE(s.info);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const Color expected = x >= 1 && y >= 1 ? colors[(x - 1 + 2 * (y - 1)) % 3] : red;
                EXPECT_EQ(s.picture->row32(y)[4 + x], expected) << x << "," << y;
            }
    }
}

TEST(GifLoader, AFrameDeclaringMoreThanAPictureMayHoldIsKeptOnTheScreen) {
    // Frame 1 declares 65 535 x 65 535 pixels, past the picture cap, and its data ends after one
    // pixel: it fails, transparent, and the strip goes on to frame 2.
    const Bytes onePixel = test::lzwImageData({1}, {2});
    GifFrame huge; // no indices of its own: its data is onePixel
    huge.width = huge.height = 65535;
    Strip s = loadStrip(animation(2, 1)
                            .image(filled(0, 0, 2, 1, 0))
                            .image(huge, &onePixel)
                            .image(filled(1, 0, 1, 1, 2))
                            .trailer()
                            .bytes());
    ASSERT_TRUE(s.info);
    EXPECT_EQ(s.info->frameCount, 3);
    EXPECT_EQ(s.picture->row32(0)[2], red);
    EXPECT_EQ(s.picture->row32(0)[5], blue);
}

TEST(GifLoader, LongestDelaysStayInRange) {
    // 3 500 frames of 655.35 s each pass 2^31 ms together.
    GifBuilder b = animation(1, 1);
    for (int i = 0; i < 3500; ++i) b.graphicControl(1, 0xFFFF).image(filled(0, 0, 1, 1, 1));
    Strip s = loadStrip(b.trailer().bytes());
    ASSERT_TRUE(s.info);
    EXPECT_EQ(s.info->frameCount, 3500);
    EXPECT_EQ(s.info->totalDuration, INT32_MAX);
    EXPECT_EQ(s.info->averageDelay, 655350);
}

TEST(GifLoader, FrameIsClippedToItsSlot) {
    // Frame 0 (cleared after it) reaches 3 columns past its 4-column slot and 2 rows below the
    // screen; frame 1 is one transparent pixel.
    Strip s = twoFrames(4, 2, 2, filled(2, 0, 5, 4, 1), filled(0, 0, 1, 1, 3));
    ASSERT_TRUE(s.info);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(s.picture->row32(y)[1], transparentColor);
        EXPECT_EQ(s.picture->row32(y)[2], green);
        EXPECT_EQ(s.picture->row32(y)[3], green);
        // Nothing of frame 0 lands in slot 1.
        for (int x = 4; x < 8; ++x) EXPECT_EQ(s.picture->row32(y)[x], transparentColor) << x;
    }
}

TEST(GifLoader, StripSizeIsCapped) {
    struct Case {
        const char* name;
        int width, height, frames, expected;
    };
    const Case cases[] = {
        // 30 000 columns a slot: a third slot would pass the widest picture.
        {"picture side", 30000, 1, 5, 2},
        // 6000 x 5000 = 30 000 000 pixels a slot: two would pass 52 428 800.
        {"pixel count", 6000, 5000, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b = animation(c.width, c.height);
        for (int i = 0; i < c.frames; ++i) b.image(filled(0, 0, 1, 1, 1));
        Strip s = loadStrip(b.trailer().bytes());
        ASSERT_TRUE(s.info);
        EXPECT_EQ(s.info->frameCount, c.expected);
        EXPECT_EQ(s.picture->width(), c.width * c.expected);
    }
}

TEST(GifLoader, DeclinesWhatItCannotLoad) {
    // Not a GIF: null, the position untouched.
    auto other = memoryStreamOf({'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B});
    other->seek(2);
    EXPECT_FALSE(loadGifStrip(other.get(), u"x", false, {}));
    EXPECT_EQ(other->position(), 2);
    // An animation on a screen of 0 x 0 has no strip.
    const Bytes zeroScreen = animation(0, 0).image(filled(0, 0, 2, 2, 1)).trailer().bytes();
    EXPECT_FALSE(loadGifStrip(memoryStreamOf(zeroScreen).get(), u"x", false, {}));
    EXPECT_TRUE(loadGifFirstFrame(memoryStreamOf(zeroScreen).get(), u"x", false, {}));
    // Damage inside the first frame: its picture is delivered as it stands, transparent.
    const Bytes cut = test::emittedCodes(2, {4, 1, 5});
    Ref<ImageSource> damaged = loadGifFirstFrame(
        memoryStreamOf(GifBuilder().header(2, 2, colors).image(filled(0, 0, 2, 2, 0), &cut).bytes()).get(), u"x", false,
        {});
    ASSERT_TRUE(damaged);
    EXPECT_EQ(imageAs<Bitmap>(damaged->level(0, nullptr, nullptr))->row32(1)[1], transparentColor);
    // A stream error inside an extension before any image: nothing to deliver.
    EXPECT_FALSE(loadGifFirstFrame(memoryStreamOf(GifBuilder().header(2, 2).raw({0x21, 0xF9, 4}).bytes()).get(), u"x",
                                   false, {}));
}

TEST(GifLoader, RegisteredUnderItsPatterns) {
    const Bytes bytes = animation(3, 1).image(filled(0, 0, 3, 1, 1)).image(filled(0, 0, 3, 1, 2)).trailer().bytes();
    auto first =
        findImageLoader(memoryStreamOf(bytes).get(), String(u"a") + (gifTexts::firstFramePattern + 1), false, {});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->info().width, 3);
    auto strip = findImageLoader(memoryStreamOf(bytes).get(), String(u"a") + (gifTexts::stripPattern + 1), false, {});
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->info().width, 6);
}

} // namespace
} // namespace zt

/*
 * Checks animated GIFs from their bytes to composed pixels. Tests describe frames as specs, from
 * which one helper writes a real GIF and another composes the expected canvas independently; the
 * animation is then seeked, read and compared with that canvas. Timing, looping, jumps between
 * frames, damaged input, surfaces and the choice of media object by name are covered as well.
 * Seeking takes a step at the frame rate, not a frame index, so the pixel helper needs frames of
 * equal length.
 */
#include "media/animation/animated_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "imaging/pictures/pixel_format.h"
#include "media/core/media_loading.h"
#include "media/video/video_object.h"
#include "tests/imaging/gif/gif_test_files.h"
#include "tests/media/cpu_media_surface.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

// Four colours match the minimum code size of 2 in gifOf, so indices must stay within 0 to 3.
const std::vector<Color> palette = opaqueColors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});

// One frame of a test animation, and how it is written.
struct FrameSpec {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    int disposal = 0;
    // Hundredths of a second.
    int delay = 10;
    // -1: none.
    int transparent = -1;
    // Empty stands for index 1 at each pixel, which gifOf and reference must both fill in the same
    // way.
    Bytes indices = {};
};

// loops of 0 means forever, and a negative value leaves the looping extension out. The graphic
// control goes before its image because it applies to the image that follows.
Bytes gifOf(int width, int height, const std::vector<FrameSpec>& frames, int loops = 0) {
    GifBuilder b;
    b.header(width, height, palette);
    if (loops >= 0) b.loopExtension(loops);
    for (const FrameSpec& f : frames) {
        GifFrame frame;
        frame.left = f.left;
        frame.top = f.top;
        frame.width = f.width;
        frame.height = f.height;
        frame.indices = f.indices.empty() ? Bytes(static_cast<std::size_t>(f.width) * f.height, 1) : f.indices;
        frame.lzw.minimumCodeSize = 2;
        b.graphicControl(f.disposal, f.delay, f.transparent).image(frame);
    }
    return b.trailer().bytes();
}

GifFrame gifFrame(int width, int height, Bytes indices) {
    GifFrame frame;
    frame.width = width;
    frame.height = height;
    frame.indices = std::move(indices);
    return frame;
}

// The animation's frames composed one after another from frame 0 by the GIF rules, up to one.
std::vector<uint32_t> reference(int width, int height, const std::vector<FrameSpec>& frames, int index) {
    // 0 is fully transparent, the state of the screen before the first frame.
    std::vector<uint32_t> canvas(static_cast<std::size_t>(width) * height, 0);
    for (int j = 0; j <= index; ++j) {
        // Kept for disposal 3, which puts back what was there before this frame was drawn.
        const std::vector<uint32_t> before = canvas;
        const FrameSpec& f = frames[static_cast<std::size_t>(j)];
        // Testing the far edges is enough, since the specs have no negative positions.
        auto inside = [&](int x, int y) { return x < width && y < height; };
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int i = f.indices.empty() ? 1 : f.indices[static_cast<std::size_t>(y * f.width + x)];
                if (i != f.transparent && inside(f.left + x, f.top + y))
                    canvas[static_cast<std::size_t>((f.top + y) * width + f.left + x)] = palette[i];
            }
        // A frame is shown before its own disposal takes effect, so the last one's is left out.
        if (j == index) break;
        if (f.disposal == 3) canvas = before;
        // Disposals 0 and 1 leave the canvas as drawn. Disposal 2 clears the frame's rectangle,
        // cut to the screen, to transparent rather than to a background colour.
        if (f.disposal != 2) continue;
        for (int y = f.top; y < std::min(height, f.top + f.height); ++y)
            for (int x = f.left; x < std::min(width, f.left + f.width); ++x)
                canvas[static_cast<std::size_t>(y * width + x)] = 0;
    }
    return canvas;
}

// The stream's reference is given away to the factory, and the returned one moves to the derived
// type without a change of count. A null result stays null through the cast, so callers can test
// it.
Ref<AnimatedImage> openAnimation(const Bytes& gif) {
    Ref<MediaObject> media = createAnimatedImage(memoryStreamOf(gif).detach(), true, u"test.gif", false, false);
    return Ref<AnimatedImage>::adopt(static_cast<AnimatedImage*>(media.detach()));
}

// Step and frame are one while every frame lasts 100 ms.
std::vector<uint32_t> render(AnimatedImage& animation, int index) {
    const MediaInfo& info = animation.info();
    auto picture = createRowImage(info.width, info.height, bgra32Format);
    // The checks here are EXPECT because ASSERT needs a function returning void; a failure is
    // reported and the pixels are still returned.
    EXPECT_TRUE(animation.seekToFrame(index));
    EXPECT_EQ(animation.currentFrameIndex(), index);
    EXPECT_TRUE(animation.readFrameBitmap(picture.get())) << index;
    std::vector<uint32_t> pixels;
    // Rows are fetched one by one, so the result does not depend on how the picture orders or pads
    // them.
    for (int32_t y = 0; y < info.height; ++y)
        pixels.insert(pixels.end(), picture->row32(y), picture->row32(y) + info.width);
    return pixels;
}

// Frames of random rectangles (some reaching past the screen), disposals, transparency and
// indices, each lasting 100 ms.
std::vector<FrameSpec> randomFrames(std::mt19937& random, int width, int height, int count) {
    // The engine's raw numbers are the same on each platform for a given seed, unlike those of the
    // standard distributions, so a seed names the same frames everywhere.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<FrameSpec> frames;
    for (int i = 0; i < count; ++i) {
        FrameSpec f;
        // With width 8, left runs from 0 to 10 and the width from 1 to 8, so a frame may be cut by
        // the edge or lie wholly outside.
        f.left = below(width + 3);
        f.top = below(height + 3);
        f.width = 1 + below(width);
        f.height = 1 + below(height);
        f.disposal = below(4);
        // From -1, no transparency, to 3, the last palette index.
        f.transparent = below(5) - 1;
        for (int k = 0; k < f.width * f.height; ++k) f.indices.push_back(static_cast<uint8_t>(below(4)));
        frames.push_back(f);
    }
    return frames;
}

TEST(AnimatedImage, FrameTimesGiveTheRateAndTheLoop) {
    struct Case {
        std::vector<int> delays;
        double rate;
        int32_t loop;
    };
    // Delays of 10 and 20 hundredths are 100 and 200 ms: 10 frames a second and a loop of 300 ms.
    // In the second case 50 + 100 = 150 ms, at 20 a second.
    const Case cases[] = {
        {{10, 20}, 10.0, 300},
        // A delay of 0 lasts 50 ms.
        {{0, 10}, 20.0, 150},
        // Nothing slower than a frame a second sets the rate.
        {{200, 300}, 1.0, 5000},
    };
    for (const Case& c : cases) {
        std::vector<FrameSpec> frames;
        for (int d : c.delays) frames.push_back({.delay = d});
        Ref<AnimatedImage> animation = openAnimation(gifOf(2, 2, frames));
        ASSERT_TRUE(animation);
        const MediaInfo& info = animation->info();
        EXPECT_DOUBLE_EQ(info.frameRate, c.rate);
        EXPECT_EQ(info.loopDuration, c.loop);
        EXPECT_EQ(info.width, 2);
        EXPECT_TRUE(info.hasAlpha);
        EXPECT_EQ(info.codecName, u"GIF");
        // Looping forever: a frame count that does not end.
        EXPECT_EQ(info.frameCount, 1000000);
        EXPECT_EQ(animation->frameCount(), 2);
    }
    // Looping a number of times: the frames of one pass at the rate.
    Ref<AnimatedImage> twice = openAnimation(gifOf(2, 2, {{.delay = 10}, {.delay = 20}}, 2));
    // One pass of 300 ms at 10 a second is 3 steps, although the file holds two frames.
    EXPECT_EQ(twice->info().frameCount, 3);
}

TEST(AnimatedImage, FrameIndexAtSumsTheFrameTimes) {
    // The frames last 100, 50 and 200 ms, so they start at 0, 100 and 150. A time on a border
    // belongs to the later frame; times before 0 give the first frame, and those from 350 on the
    // last.
    Ref<AnimatedImage> animation = openAnimation(gifOf(2, 2, {{.delay = 10}, {.delay = 0}, {.delay = 20}}));
    struct Case {
        double time;
        int32_t index;
    };
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{149, 1}, Case{150, 2}, Case{349, 2},
                         Case{350, 2}, Case{10000, 2}})
        EXPECT_EQ(animation->frameIndexAt(c.time), c.index) << c.time;
}

TEST(AnimatedImage, LoopCountsRestOnTheLastFrameOrWrap) {
    // 200 ms and 100 ms at 10 steps a second: a pass is 3 steps.
    const std::vector<FrameSpec> frames{{.delay = 20}, {.delay = 10}};
    struct Case {
        int loops;
        std::vector<int32_t> frames;
    };
    // A time that is a whole multiple of the loop still shows the last frame. Looping forever,
    // step 3 is 300 ms and gives frame 1, step 4 is 400 ms, wraps to 100 and gives frame 0, and
    // step 6 at 600 ms gives frame 1 again.
    const Case cases[] = {
        // Twice: from step 6 (twice the loop) on the last frame stays.
        {2, {0, 0, 1, 1, 0, 1, 1, 1, 1, 1}},
        // Forever: the time wraps.
        {0, {0, 0, 1, 1, 0, 1, 1, 0, 1, 1}},
        // No looping extension: once.
        {-1, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Ref<AnimatedImage> animation = openAnimation(gifOf(2, 2, frames, c.loops));
        std::vector<int32_t> shown;
        for (int32_t step = 0; step < 10; ++step) {
            animation->seekToFrame(step);
            shown.push_back(animation->currentFrameIndex());
        }
        EXPECT_EQ(shown, c.frames) << c.loops;
    }
}

TEST(AnimatedImage, ASingleFrameIsItsFirstImage) {
    // Column 0 lies outside the frame and its top left pixel is transparent, so both must come out
    // as 0.
    const std::vector<FrameSpec> frames{
        {.left = 1, .width = 2, .height = 2, .transparent = 0, .indices = {0, 1, 2, 3}}};
    Ref<AnimatedImage> animation = openAnimation(gifOf(3, 3, frames));
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->frameCount(), 1);
    for (int step : {0, 1, 7}) {
        animation->seekToFrame(step);
        auto picture = createRowImage(3, 3, bgra32Format);
        ASSERT_TRUE(animation->readFrameBitmap(picture.get()));
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 3; ++y) pixels.insert(pixels.end(), picture->row32(y), picture->row32(y) + 3);
        EXPECT_EQ(pixels, reference(3, 3, frames, 0));
    }
    // The first image comes with the load, so showing it at whichever step counts no read.
    EXPECT_EQ(animation->imageReads(), 0);
}

TEST(AnimatedImage, JumpsComposeFromTheNearestCheckpointWithAPicture) {
    std::mt19937 random(7);
    const std::vector<FrameSpec> frames = randomFrames(random, 8, 6, 30);
    const Bytes gif = gifOf(8, 6, frames);
    struct Case {
        std::vector<int> before;
        int reads;
    };
    // reads counts the images read for the jump to frame 25 alone. After a visit to frame 10 it
    // starts there: 11 to 20 are ten reads, 21 to 25 five more.
    const Case cases[] = {
        {{}, 25},   // 1 .. 20 to make checkpoint 20 (and 10), then 21 .. 25
        {{10}, 15}, // from checkpoint 10
        {{20}, 5},  // from checkpoint 20
    };
    for (const Case& c : cases) {
        Ref<AnimatedImage> animation = openAnimation(gif);
        for (int i : c.before) render(*animation, i);
        // Moves the current frame away from the checkpoint visited before, so the jump has to find
        // its start among the stored pictures.
        for (int i = 1; i <= 3; ++i) render(*animation, i);
        const int32_t reads = animation->imageReads();
        EXPECT_EQ(render(*animation, 25), reference(8, 6, frames, 25));
        EXPECT_EQ(animation->imageReads() - reads, c.reads);
        // Checkpoint 20 keeps its picture after the jump, while the frame jumped to does not.
        EXPECT_TRUE(animation->frame(20).picture);
        EXPECT_FALSE(animation->frame(25).picture);
        // Moving on by one reads one frame; the same frame again reads none.
        render(*animation, 26);
        render(*animation, 26);
        EXPECT_EQ(animation->imageReads() - reads, c.reads + 1);
    }
}

TEST(AnimatedImage, AnyOrderGivesWhatComposingFromFrameZeroGives) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Screens of 5 to 12 by 4 to 11 pixels.
        const int width = 5 + static_cast<int>(random() % 8), height = 4 + static_cast<int>(random() % 8);
        const std::vector<FrameSpec> frames = randomFrames(random, width, height, 24);
        const Bytes gif = gifOf(width, height, frames);
        std::vector<int> order(frames.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        // In order, then shuffled (jumps both ways), then each frame first in an object of its own.
        Ref<AnimatedImage> sequential = openAnimation(gif);
        for (int i : order) ASSERT_EQ(render(*sequential, i), reference(width, height, frames, i)) << i;
        // The standard library decides how shuffle uses the engine, so the order may differ
        // between platforms; the expected pixels do not depend on it.
        std::shuffle(order.begin(), order.end(), random);
        Ref<AnimatedImage> jumping = openAnimation(gif);
        for (int i : order) ASSERT_EQ(render(*jumping, i), reference(width, height, frames, i)) << i;
        // One start beyond checkpoint 20, one between 10 and 20, and one before the first
        // checkpoint, each without pictures from earlier seeks.
        for (int i : {23, 17, 9}) {
            Ref<AnimatedImage> fresh = openAnimation(gif);
            ASSERT_EQ(render(*fresh, i), reference(width, height, frames, i)) << i;
        }
    }
}

TEST(AnimatedImage, FramesReachingOutsideTheScreenAreCutToIt) {
    // Rectangles up to the format's limit, drawn and cleared (disposal 2) and restored
    // (disposal 3) on a 4 x 3 screen.
    const std::vector<FrameSpec> frames{
        {.width = 2, .height = 2},
        {.left = 2, .top = 1, .width = 65535, .height = 2, .disposal = 2, .indices = Bytes(2 * 65535, 2)},
        {.left = 65000, .top = 65000, .width = 3, .height = 1, .disposal = 2},
        {.left = 1, .top = 0, .width = 3, .height = 40000, .disposal = 3, .indices = Bytes(3 * 40000, 3)},
        {.left = 3, .top = 2, .width = 1, .height = 1},
    };
    const Bytes gif = gifOf(4, 3, frames);
    Ref<AnimatedImage> animation = openAnimation(gif);
    ASSERT_TRUE(animation);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(render(*animation, i), reference(4, 3, frames, i)) << i;
    // Going straight to the last frame composes the oversized ones on the way without showing
    // them.
    Ref<AnimatedImage> jumping = openAnimation(gif);
    EXPECT_EQ(render(*jumping, 4), reference(4, 3, frames, 4));
    // previousRect is the rectangle of the frame before, not cut to the screen. For frame 2 that
    // is 2 + 65535 = 65537, more than 16 bits hold.
    EXPECT_EQ(animation->frame(1).previousRect.right, 2);
    EXPECT_EQ(animation->frame(2).previousRect.right, 2 + 65535);
}

TEST(AnimatedImage, ScreensThatAreNoPictureGiveNoObject) {
    // No pixels at all, no width, and 65535 x 65535, whose 4294836225 pixels exceed a signed
    // 32-bit count.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{65535, 65535}}) {
        Ref<MemoryStream> stream = memoryStreamOf(gifOf(w, h, {{}}));
        // A second reference for the factory to consume. A count of 1 afterwards shows that a
        // failed creation releases the reference it was given, and just that one.
        RefCountedObject::addRef(stream.get());
        EXPECT_FALSE(createAnimatedImage(stream.get(), true, u"a.gif", false, false)) << w << "x" << h;
        EXPECT_EQ(stream->referenceCount(), 1);
    }
}

TEST(AnimatedImage, DamagedFilesKeepWhatDecodes) {
    const std::vector<FrameSpec> frames{{.width = 2, .height = 2},
                                        {.width = 2, .height = 2, .indices = {2, 2, 2, 2}},
                                        {.width = 2, .height = 2, .indices = {3, 3, 3, 3}}};
    const Bytes whole = gifOf(2, 2, frames);
    // Cut inside the last frame's data: the frame table ends before it.
    Ref<AnimatedImage> cut = openAnimation(Bytes(whole.begin(), whole.end() - 4));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frameCount(), 2);
    EXPECT_EQ(render(*cut, 1), reference(2, 2, frames, 1));

    // The second frame's data fails (a code past the table) but its sub-blocks are whole: it is
    // in the table, reading it fails, and the frames before stay good.
    GifBuilder b;
    b.header(2, 2, palette).loopExtension(0).graphicControl(0, 10).image(gifFrame(2, 2, {1, 1, 1, 1}));
    // With code size 2, 4 clears the table, 5 ends the data and 6 is the first free code. After
    // the single index 1, code 7 therefore refers to an entry that cannot exist yet.
    const Bytes bad = packedCodes(2, {{4, 3}, {1, 3}, {7, 3}, {5, 3}});
    b.graphicControl(0, 10).image(gifFrame(2, 2, {1, 1, 1, 1}), &bad).trailer();
    Ref<AnimatedImage> damaged = openAnimation(b.bytes());
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->frameCount(), 2);
    auto picture = createRowImage(2, 2, bgra32Format);
    damaged->seekToFrame(1);
    EXPECT_FALSE(damaged->readFrameBitmap(picture.get()));
    // Going back after the failure must compose frame 0 afresh; its last pixel has index 1.
    damaged->seekToFrame(0);
    EXPECT_TRUE(damaged->readFrameBitmap(picture.get()));
    EXPECT_EQ(picture->row32(1)[1], palette[1]);

    // No whole first image: no object.
    for (std::size_t size : {std::size_t(6), std::size_t(13 + 12), whole.size() / 3}) {
        EXPECT_FALSE(
            createAnimatedImage(memoryStreamOf(Bytes(whole.begin(), whole.begin() + static_cast<long>(size))).detach(),
                                true, u"a.gif", false, false))
            << size;
    }
}

TEST(AnimatedImage, TheSecondFrameKeepsItsTransparencyWithoutALoopingExtension) {
    // The load reads on to the second image's introducer when no looping extension comes first.
    const std::vector<FrameSpec> frames{{.width = 2, .height = 1, .indices = {0, 1}},
                                        {.width = 2, .height = 1, .transparent = 2, .indices = {2, 3}}};
    Ref<AnimatedImage> animation = openAnimation(gifOf(2, 1, frames, -1));
    ASSERT_TRUE(animation);
    // Index 2 is transparent in the second frame, so its first pixel keeps palette[0] from the
    // frame before. Without the transparency it would be palette[2].
    EXPECT_EQ(render(*animation, 1), reference(2, 1, frames, 1));
}

TEST(AnimatedImage, FramesGoIntoTheSurfacesThirtyTwoBitPlane) {
    const std::vector<FrameSpec> frames{{.width = 2, .height = 2, .indices = {0, 1, 2, 3}},
                                        {.left = 1, .width = 1, .height = 1, .indices = {3}}};
    Ref<AnimatedImage> animation = openAnimation(gifOf(2, 2, frames));
    // Frame 1 covers just the pixel at (1, 0), so the other three must come from composing over
    // frame 0.
    animation->seekToFrame(1);
    auto surface = CpuMediaSurface::create(2, 2, CpuMediaSurface::Layout::rgb32, 2);
    ASSERT_TRUE(animation->readFramePlanes(surface.get()));
    // One commit and one unlock show that the lock is paired and the picture handed over once.
    EXPECT_EQ(surface->commits, 1);
    EXPECT_EQ(surface->unlocks, 1);
    const std::vector<uint32_t> expected = reference(2, 2, frames, 1);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            const auto p = surface->bgraAt(x, y);
            // The plane holds blue, green, red, alpha in byte order; blue in the low byte gives
            // the same 32-bit value as a Color.
            EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24),
                      expected[static_cast<std::size_t>(y * 2 + x)]);
        }
    EXPECT_TRUE(surface->untouchedOutside(PlaneKind::bgra32, 2, 2));
    // A surface without the plane, or one that refuses it, gets nothing.
    auto planar = CpuMediaSurface::create(2, 2, CpuMediaSurface::Layout::planar);
    EXPECT_FALSE(animation->readFramePlanes(planar.get()));
    EXPECT_EQ(planar->commits, 0);
    auto refusing = CpuMediaSurface::create(2, 2, CpuMediaSurface::Layout::rgb32);
    // This surface has the right layout but denies the lock, a different path from lacking the
    // plane.
    refusing->refusedLock = PlaneKind::bgra32;
    EXPECT_FALSE(animation->readFramePlanes(refusing.get()));
}

TEST(AnimatedImage, GifNamesGoToTheAnimationAndOthersToTheVideoObject) {
    ASSERT_TRUE(isMediaAvailable());
    const Bytes gif = gifOf(2, 2, {{}, {}});
    // The ending is matched without regard to case, and a folder in front does not matter.
    for (const char16_t* name : {u"a.gif", u"dir/B.GIF"}) {
        Ref<MediaObject> media = openMediaObject(memoryStreamOf(gif).detach(), true, name, false, false);
        ASSERT_TRUE(media);
        EXPECT_EQ(media->info().codecName, u"GIF");
        EXPECT_TRUE(acceptAnimatedImageName(name));
    }
    Ref<MediaObject> video = openMediaObject(openClip(u"clip_h264.mp4").detach(), true, u"clip.mp4", false, false);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->info().codecName, u"H.264");
    // The name check accepts a video's name too, so it does not tell the two kinds apart;
    // codecName shows which object was opened.
    EXPECT_TRUE(acceptAnimatedImageName(u"clip.mp4"));
    // A GIF under a video's name goes to the video object, which FFmpeg reads it for.
    Ref<MediaObject> renamed = openMediaObject(memoryStreamOf(gif).detach(), true, u"a.mp4", false, false);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->info().codecName, u"video");
    // And a video under a GIF's name to the animation, which does not either.
    EXPECT_FALSE(openMediaObject(openClip(u"clip_h264.mp4").detach(), true, u"clip.gif", false, false));
}

} // namespace
} // namespace zt::test

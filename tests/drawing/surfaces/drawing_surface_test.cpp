/*
 * Draws small pictures and fills onto a surface backed by a plain bitmap, then compares the bytes
 * that come out. Damage has to be added before drawing, because drawing reaches only the pixels
 * inside both the clip and the damage; the helpers therefore damage the whole surface first. Other
 * tests follow the back buffer through resizes, and the scaled copy that drawing leaves in the
 * caller's transform for the next draw.
 */
#include "drawing/surfaces/drawing_surface.h"

#include <gtest/gtest.h>

#include <utility>

#include "drawing/drawing_constants.h"
#include "imaging/operations/resample.h"
#include "tests/drawing/surfaces/surface_fixture.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::PictureSurface;
using test::pixelAt;

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

DrawTransform transformAt(float x, float y) {
    DrawTransform t;
    resetDrawTransform(t);
    t.translation = {x, y};
    return t;
}

DrawTransform scaledAt(float x, float y, float sx, float sy) {
    DrawTransform t = transformAt(x, y);
    // Going through setTransformMatrix keeps the kind in step with the axes, which a direct write
    // to them would not.
    setTransformMatrix(t, {sx, 0}, {0, sy});
    return t;
}

// Wide enough that the damage and the buffer's edges are the limits that count, not the clip.
constexpr Rect everywhere{-1000, -1000, 1000, 1000};

// A surface of w x h whose whole area is damaged and black.
Ref<PictureSurface> damagedSurface(int32_t w, int32_t h, PixelFormat* format = bgr24Format) {
    Ref<PictureSurface> surface = PictureSurface::create(w, h, format);
    surface->addDamage({0, 0, w, h});
    return surface;
}

// The surface after drawing image with t onto a fresh damagedSurface.
Ref<PictureSurface> drawnOnto(int32_t w, int32_t h, ImageHandle* image, DrawTransform& t,
                              PixelFormat* format = bgr24Format) {
    Ref<PictureSurface> surface = damagedSurface(w, h, format);
    // The transform is passed by reference because a scaled draw stores its copy in t.cache, which
    // callers look at afterwards.
    surface->drawImage(image, everywhere, t);
    return surface;
}

TEST(DrawingSurface, DamageCollectsUntilTheFrameEnds) {
    Ref<PictureSurface> surface = PictureSurface::create(50, 50);
    EXPECT_TRUE(surface->damage().isEmpty());
    // Right equals left, so the rectangle has no width and adds nothing.
    surface->addDamage({5, 5, 5, 20});
    EXPECT_TRUE(surface->damage().isEmpty());
    EXPECT_TRUE(sameRect(surface->addDamage({10, 20, 15, 25}), {10, 20, 15, 25}));
    surface->addDamage({7, 7, 5, 5}); // empty: right below left
    // Damage is one bounding rectangle, not a list: {10, 20, 15, 25} joined with {30, 2, 40, 4}
    // gives {10, 2, 40, 25}. Had the empty rectangle before it counted, left would be 5 or 7
    // instead of 10.
    EXPECT_TRUE(sameRect(surface->addDamage({30, 2, 40, 4}), {10, 2, 40, 25}));
    // Ending the frame hands back the collected damage and clears it, so a second call returns an
    // empty rectangle.
    EXPECT_TRUE(sameRect(surface->endFrame(), {10, 2, 40, 25}));
    EXPECT_TRUE(sameRect(surface->damage(), emptyRect));
    EXPECT_TRUE(surface->endFrame().isEmpty());
}

TEST(DrawingSurface, ResizeKeepsOrRemakesTheBackBuffer) {
    Ref<PictureSurface> surface = PictureSurface::create(0, 0);
    EXPECT_EQ(surface->backBuffer(), nullptr);
    // Only the address matters here; it stands for a target that the surface has to remember.
    int handle = 0;
    EXPECT_TRUE(surface->resize(&handle, {10, 20, 14, 23}));
    EXPECT_EQ(surface->targetHandle(), &handle);
    EXPECT_TRUE(sameRect(surface->bounds(), {10, 20, 14, 23}));
    ASSERT_NE(surface->backBuffer(), nullptr);
    EXPECT_EQ(surface->backBuffer()->width(), 4);
    EXPECT_EQ(surface->backBuffer()->height(), 3);
    // Marks one pixel, so that a buffer that was kept can be told from one made anew.
    surface->backBuffer()->row24(1)[2] = {{1, 2, 3}};
    // The extra reference keeps the old picture alive after the surface lets go of it. Without it
    // a new buffer could get the same address, and the pointer comparison below would prove
    // nothing.
    Ref<RowImage> kept = Ref<RowImage>::share(surface->backBuffer());

    EXPECT_FALSE(surface->resize(&handle, {10, 20, 14, 23}));
    EXPECT_EQ(surface->backBuffer(), kept.get());
    EXPECT_EQ(pixelAt(*surface, 2, 1), (Pixel24{{1, 2, 3}}));
    // A move alone makes a new one too.
    EXPECT_TRUE(surface->resize(&handle, {11, 20, 15, 23}));
    EXPECT_NE(surface->backBuffer(), kept.get());
    // A width of zero is enough to leave the surface without a buffer, even with a height of 5,
    // and the call still reports a change.
    EXPECT_TRUE(surface->resize(nullptr, {0, 0, 0, 5}));
    EXPECT_EQ(surface->backBuffer(), nullptr);
}

TEST(DrawingSurface, BackBuffersOfOtherFormatsOrNoneAssert) {
    EXPECT_ASSERTION(PictureSurface::create(2, 2, bgra32Format), "back buffer of another format");
    Ref<PictureSurface> rgb = PictureSurface::create(2, 2, rgb24Format);
    EXPECT_EQ(rgb->backBuffer()->format(), rgb24Format);
    Ref<PictureSurface> none = PictureSurface::create(0, 0);
    // create resizes at once, so the surface starts at 0 x 0, where having no buffer is allowed.
    // The flag is then in place before the first size that needs one.
    none->makesNothing = true;
    EXPECT_ASSERTION(none->resize(nullptr, {0, 0, 2, 2}), "back buffer of nothing");
}

TEST(AlphaTwinFormat, OfTheTwoBackBufferFormats) {
    // The twin adds alpha and keeps the channel order, so bgr goes with bgra and rgb with rgba.
    // Formats that already have alpha, and null, assert.
    EXPECT_EQ(alphaTwinFormat(bgr24Format), bgra32Format);
    EXPECT_EQ(alphaTwinFormat(rgb24Format), rgba32Format);
    EXPECT_ASSERTION(alphaTwinFormat(bgra32Format), "alpha twin");
    EXPECT_ASSERTION(alphaTwinFormat(nullptr), "alpha twin");
}

TEST(DrawingSurface, FillsStoreBlendOrSkip) {
    Ref<PictureSurface> surface = damagedSurface(3, 1);
    surface->fillRect({-5, 0, 1, 9}, makeColor(10, 20, 30, 255));
    surface->fillRect({1, 0, 2, 1}, makeColor(255, 0, 0, 128));
    surface->fillRect({2, 0, 3, 1}, makeColor(255, 255, 255, 0));
    // Column 0 is stored as it is, in blue, green, red order, from a rectangle cut down to the
    // buffer. Column 1 blends red over black: 128 x 255 / 256 = 127. Column 2 has alpha 0 and
    // stays black.
    EXPECT_EQ(test::pictureBytes(surface->backBuffer()), (Bytes{30, 20, 10, 0, 0, 127, 0, 0, 0}));
    // A translucent fill on an rgb24 buffer: the same rule in that buffer's channel order.
    Ref<PictureSurface> rgb = damagedSurface(1, 1, rgb24Format);
    rgb->fillRect({0, 0, 1, 1}, makeColor(255, 0, 0, 128));
    EXPECT_EQ(test::pictureBytes(rgb->backBuffer()), (Bytes{127, 0, 0}));
}

TEST(DrawImage, TranslationsRoundToEven) {
    Ref<ImageHandle> white = test::solidPicture(bgr24Format, 1, 1, {255, 255, 255});
    // Halves go to the even neighbour: 0.5 to 0, but 1.5 and 2.5 both to 2. Rounding halves up
    // would put 0.5 in column 1 and 2.5 in column 3; rounding them away from zero would push -0.5
    // off the surface.
    const std::pair<float, int32_t> cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.49f, 3}, {-0.5f, 0}};
    for (auto [x, column] : cases) {
        DrawTransform t = transformAt(x, 0);
        Ref<PictureSurface> surface = drawnOnto(5, 1, white.get(), t);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(pixelAt(*surface, i, 0).bytes[0], i == column ? 255 : 0) << x << " at column " << i;
    }
}

TEST(DrawImage, OnlyInsideClipAndDamage) {
    Ref<ImageHandle> white = test::solidPicture(bgr24Format, 4, 4, {255, 255, 255});
    Ref<PictureSurface> surface = PictureSurface::create(4, 4);
    surface->addDamage({1, 0, 4, 4});
    DrawTransform t = transformAt(0, 0);
    // The clip covers columns 0 to 2 of rows 0 and 1, the damage columns 1 to 3 of all rows. Their
    // overlap is columns 1 and 2 of rows 0 and 1, four pixels in all.
    surface->drawImage(white.get(), {0, 0, 3, 2}, t);
    Bytes expected(48, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x < 3; ++x)
            for (int c = 0; c < 3; ++c) expected[(y * 4 + x) * 3 + c] = 255;
    EXPECT_EQ(test::pictureBytes(surface->backBuffer()), expected);
}

TEST(DrawImage, NegativeScalesMoveInsteadOfMirroring) {
    // Two pixels, 10 then 20; drawn at x scale -1 from x = 4 they land at 2 and 3 in their order.
    Ref<ImageHandle> picture = test::pictureOf(bgr24Format, 2, 1, {10, 10, 10, 20, 20, 20});
    DrawTransform t = scaledAt(4, 0, -1, 1);
    Ref<PictureSurface> surface = drawnOnto(5, 1, picture.get(), t);
    EXPECT_EQ(test::pictureBytes(surface->backBuffer()), (Bytes{0, 0, 0, 0, 0, 0, 10, 10, 10, 20, 20, 20, 0, 0, 0}));
    // Kind 2 draws from the diagonal alone, unrotated.
    DrawTransform g = transformAt(4, 0);
    setTransformMatrix(g, {-1, 0.5f}, {0.3f, 1});
    // Makes sure the off-diagonal parts were large enough to select the general kind; otherwise
    // the comparison below would only repeat the scaled draw.
    ASSERT_EQ(g.kind, transformGeneral);
    Ref<PictureSurface> general = drawnOnto(5, 1, picture.get(), g);
    EXPECT_EQ(test::pictureBytes(general->backBuffer()), test::pictureBytes(surface->backBuffer()));
}

TEST(DrawImage, ASizeRoundingToZeroDrawsNothing) {
    Ref<ImageHandle> white = test::solidPicture(bgr24Format, 3, 3, {255, 255, 255});
    Ref<PictureSurface> surface = damagedSurface(4, 4);
    // Three pixels scale to 0.3, 0.48 and -0.3, which all round to zero. The draws share one
    // surface, so a mark left by any of them shows in the check after the loop.
    for (auto [sx, sy] : {std::pair{0.1f, 1.0f}, std::pair{1.0f, 0.16f}, std::pair{-0.1f, 1.0f}}) {
        DrawTransform t = scaledAt(1, 1, sx, sy);
        surface->drawImage(white.get(), everywhere, t);
    }
    EXPECT_EQ(test::pictureBytes(surface->backBuffer()), Bytes(48, 0));
    // 3 x 0.17 = 0.51 rounds to one pixel.
    DrawTransform t = scaledAt(1, 1, 0.17f, 1);
    surface->drawImage(white.get(), everywhere, t);
    EXPECT_EQ(pixelAt(*surface, 1, 1).bytes[0], 255);
    EXPECT_EQ(pixelAt(*surface, 2, 1).bytes[0], 0);
}

int lerpedRows = 0;
// Does the normal row blend and counts the call. The count sits outside the function because a
// plain function put into a hook cannot carry state of its own.
void countingRowLerp(uint8_t* out, const uint8_t* next, const uint8_t* row, int32_t count, int32_t weight) {
    ++lerpedRows;
    packedRowLerp(out, next, row, count, weight);
}

TEST(DrawImage, TheScaledCopyIsKeptInTheTransform) {
    // Resampling calls this hook for its rows, so the count tells a fresh resample from a reused
    // copy, which look the same on the surface.
    const RowLerp savedLerp = std::exchange(rowLerpHook, countingRowLerp);
    Ref<ImageHandle> picture = test::pictureOf(bgr24Format, 2, 2, {0, 0, 0, 90, 90, 90, 30, 30, 30, 60, 60, 60});
    Ref<ImageHandle> other = test::pictureOf(bgr24Format, 2, 2, Bytes(12, 200));
    Ref<PictureSurface> surface = damagedSurface(8, 8);
    DrawTransform t = scaledAt(0, 0, 2, 2);
    // Returns whether the draw resampled at all. The exact number of rows is left open, so the
    // tests don't depend on how many blends one resample takes.
    const auto resampledBy = [&](ImageHandle* image) {
        lerpedRows = 0;
        surface->addDamage({0, 0, 8, 8});
        surface->drawImage(image, everywhere, t);
        return lerpedRows > 0;
    };
    EXPECT_TRUE(resampledBy(picture.get()));
    auto* cache = dynamic_cast<ScaledImageCache*>(t.cache.get());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->source(), picture.get());
    EXPECT_EQ(cache->image()->width(), 4);
    EXPECT_EQ(cache->image()->format(), bgr24Format);
    // The corners are the source's corners.
    EXPECT_EQ(pixelAt(*surface, 3, 0).bytes[0], 90);
    EXPECT_EQ(pixelAt(*surface, 0, 3).bytes[0], 30);

    EXPECT_FALSE(resampledBy(picture.get())); // the next frame
    // Changing the matrix does not empty the cache. The next draw finds that the size it needs, 2
    // x 1.5 = 3, differs from the 4 pixels kept, and resamples.
    setTransformMatrix(t, {1.5f, 0}, {0, 1.5f});
    EXPECT_TRUE(resampledBy(picture.get())); // another size
    // The raw pointer from the first draw still holds because the cache object is refilled, not
    // replaced; the check on t.cache.get() further down confirms it.
    EXPECT_EQ(cache->image()->width(), 3);
    EXPECT_FALSE(resampledBy(picture.get()));
    EXPECT_TRUE(resampledBy(other.get())); // another picture
    EXPECT_EQ(t.cache.get(), cache);
    EXPECT_EQ(pixelAt(*surface, 0, 0).bytes[0], 200);

    // A cache object of another class is replaced.
    t.cache = Ref<RefCountedObject>::adopt(new RefCountedObject);
    EXPECT_TRUE(resampledBy(picture.get()));
    // Looks at t.cache again instead of using the old pointer, since the assignment above dropped
    // the transform's reference to that object.
    EXPECT_NE(dynamic_cast<ScaledImageCache*>(t.cache.get()), nullptr);
    rowLerpHook = savedLerp;
}

TEST(DrawImage, PicturesWithAlphaBlendInTheBuffersTwinFormat) {
    // Red at alpha 255 in bgra32: 254 in the red byte, wherever the buffer keeps red.
    Ref<ImageHandle> red = test::solidPicture(bgra32Format, 1, 1, {0, 0, 255, 255});
    for (PixelFormat* format : {bgr24Format, rgb24Format}) {
        DrawTransform t = transformAt(0, 0);
        Ref<PictureSurface> surface = drawnOnto(1, 1, red.get(), t, format);
        EXPECT_EQ(test::pictureBytes(surface->backBuffer()),
                  format == bgr24Format ? (Bytes{0, 0, 254}) : (Bytes{254, 0, 0}));
        // Scaled, through a copy in the twin format.
        DrawTransform s = scaledAt(0, 0, 2, 2);
        surface->drawImage(red.get(), everywhere, s);
        // The static_cast relies on the scaled draw just before it having put a ScaledImageCache
        // there.
        EXPECT_EQ(static_cast<ScaledImageCache*>(s.cache.get())->image()->format(), alphaTwinFormat(format));
    }
    // Half opacity halves the alpha weight: 255 x 128 / 256 = 127, 127 x 255 / 256 = 126.
    DrawTransform half = transformAt(0, 0);
    half.opacity = 0.5f;
    Ref<PictureSurface> surface = drawnOnto(1, 1, red.get(), half);
    EXPECT_EQ(test::pictureBytes(surface->backBuffer()), (Bytes{0, 0, 126}));
}

TEST(DrawImage, OpaquePicturesCopyAtFullOpacityAndBlendBelow) {
    Ref<ImageHandle> white = test::solidPicture(bgr24Format, 1, 1, {255, 255, 255});
    // Opacities of 1 and above copy the picture, so white stays 255; a blend at level 255 would
    // give 254. At 0.5 the level is 128 and 255 x 128 / 256 gives 127. Zero and negative values
    // leave the black buffer untouched.
    const std::pair<float, uint8_t> cases[] = {{1.0f, 255}, {2.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-1.0f, 0}};
    for (auto [opacity, expected] : cases) {
        DrawTransform t = transformAt(0, 0);
        t.opacity = opacity;
        Ref<PictureSurface> surface = drawnOnto(1, 1, white.get(), t);
        EXPECT_EQ(pixelAt(*surface, 0, 0).bytes[1], expected) << opacity;
    }
}

} // namespace
} // namespace zt

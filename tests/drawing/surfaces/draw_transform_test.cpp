/*
 * Checks how a draw transform is classified, reset, copied and turned into pixel bounds. Setting
 * the axes also derives the kind, which the tables compare with hand-picked answers. Resets and
 * cache releases are checked for what they leave alone as much as for what they change. The bounds
 * cases skip that derivation and set the kind by hand, so each path is tested by itself.
 */
#include "drawing/surfaces/draw_transform.h"

#include <gtest/gtest.h>

#include <array>

#include "drawing/drawing_constants.h"

namespace zt {
namespace {

struct KindCase {
    Vec2 axisX, axisY;
    uint8_t kind;
};

TEST(SetTransformMatrix, ClassifiesTheAxes) {
    // The classification forgives small errors: 1e-7 off the identity still counts as a
    // translation, 1e-5 does not.
    const float tiny = 1.0e-7f, notTiny = 1.0e-5f;
    const KindCase cases[] = {
        {{1, 0}, {0, 1}, transformTranslation},          {{2, 0}, {0, 2}, transformScale},
        {{0.7f, 0.7f}, {-0.7f, 0.7f}, transformGeneral}, {{1 + tiny, tiny}, {-tiny, 1 - tiny}, transformTranslation},
        {{1 + notTiny, 0}, {0, 1}, transformScale},      {{-1, 0}, {0, 1}, transformScale},
        {{1, 0}, {notTiny, 1}, transformGeneral},        {{0, 0}, {0, 0}, transformScale},
    };
    for (const KindCase& c : cases) {
        DrawTransform t;
        resetDrawTransform(t);
        setTransformMatrix(t, c.axisX, c.axisY);
        EXPECT_EQ(t.kind, c.kind) << c.axisX.x << ", " << c.axisX.y << " / " << c.axisY.x << ", " << c.axisY.y;
        EXPECT_TRUE(equalVec2(t.axisX, c.axisX) && equalVec2(t.axisY, c.axisY));
    }
}

TEST(DrawTransform, ResetsKeepWhatTheySay) {
    DrawTransform t;
    resetDrawTransform(t);
    EXPECT_EQ(t.opacity, 1);
    EXPECT_EQ(t.kind, transformTranslation);
    EXPECT_TRUE(equalVec2(t.axisX, identityAxisX) && equalVec2(t.axisY, identityAxisY));
    offsetTransform(t, 2.5f, -1);
    offsetTransform(t, 1, 1);
    t.opacity = 0.25f;
    t.cache = ScaledImageCache::create();
    setTransformMatrix(t, {3, 0}, {0, 3});
    resetTransformMatrix(t);
    EXPECT_EQ(t.kind, transformTranslation);
    // The offsets add up, 2.5 + 1 and -1 + 1, and a matrix reset leaves the translation, opacity
    // and cache as they were.
    EXPECT_TRUE(equalVec2(t.translation, {3.5f, 0}));
    EXPECT_EQ(t.opacity, 0.25f);
    EXPECT_TRUE(t.cache);
    releaseTransformCache(t);
    EXPECT_FALSE(t.cache);
}

TEST(DrawTransform, CopiesShareTheCacheSafely) {
    DrawTransform t;
    resetDrawTransform(t);
    t.cache = ScaledImageCache::create();
    RefCountedObject* cache = t.cache.get();
    {
        DrawTransform copy = t;
        EXPECT_EQ(copy.cache.get(), cache);
        EXPECT_EQ(cache->referenceCount(), 2);
        releaseTransformCache(copy);
    }
    // The copy has already given up its reference, so its destructor must not take a second one
    // from the original.
    EXPECT_EQ(cache->referenceCount(), 1);
}

struct BoundsCase {
    uint8_t kind;
    Vec2 translation, axisX, axisY;
    int32_t w, h;
    Rect expected;
};

TEST(TransformedImageBounds, HoldTheWholePicture) {
    // Left and top round down, right and bottom round up. In the first case x runs from 1.5 to
    // 5.5, giving 1 and 6, and y from -0.5 to 2.5, giving -1 and 3.
    const BoundsCase cases[] = {
        {transformTranslation, {1.5f, -0.5f}, {1, 0}, {0, 1}, 4, 3, {1, -1, 6, 3}},
        {transformTranslation, {2, 3}, {1, 0}, {0, 1}, 4, 3, {2, 3, 6, 6}},
        // Negative scales run the other way from the translation.
        {transformScale, {100.3f, 0}, {-2, 0}, {0, 1}, 10, 5, {80, 0, 101, 5}},
        {transformScale, {0, 10}, {0.5f, 0}, {0, -0.25f}, 5, 8, {0, 8, 3, 10}},
        // A quarter turn: x runs down, y runs left.
        {transformGeneral, {10, 10}, {0, 1}, {-1, 0}, 4, 2, {8, 10, 10, 14}},
        {transformGeneral, {0.5f, 0.5f}, {0.7f, 0.7f}, {-0.7f, 0.7f}, 10, 10, {-7, 0, 8, 15}},
    };
    for (const BoundsCase& c : cases) {
        DrawTransform t;
        resetDrawTransform(t);
        t.translation = c.translation;
        t.axisX = c.axisX;
        t.axisY = c.axisY;
        t.kind = c.kind;
        const Rect r = transformedImageBounds(t, c.w, c.h);
        // The inner parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << int(c.kind) << " at " << c.translation.x << ", " << c.translation.y;
    }
}

} // namespace
} // namespace zt

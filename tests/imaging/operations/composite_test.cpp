#include "imaging/operations/composite.h"

#include <gtest/gtest.h>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(BlendTable, WeightsAndReciprocals) {
    const BlendEntry& e = blendTable()[255 * 256 + 128];
    EXPECT_EQ(e.outAlpha, 255);
    EXPECT_EQ(e.destWeight, 127);
    EXPECT_EQ(e.reciprocal, 4113);
    const BlendEntry& half = blendTable()[128 * 256 + 128];
    EXPECT_EQ(half.outAlpha, 255 - 127 * 127 / 255);
    EXPECT_EQ(half.reciprocal, 5461); // 2^20 / 192 rounded
    EXPECT_EQ(blendTable()[0].outAlpha, 0);
}

TEST(BlendRow, SourceOverCasesAsTable) {
    struct Case {
        const char* what;
        Bytes dst, src, expected;
    };
    const Case cases[] = {
        {"transparent source leaves the destination", {1, 2, 3, 200}, {90, 90, 90, 0}, {1, 2, 3, 200}},
        {"opaque source replaces it", {1, 2, 3, 200}, {90, 80, 70, 255}, {90, 80, 70, 255}},
        {"empty destination takes the source", {1, 2, 3, 0}, {90, 80, 70, 10}, {90, 80, 70, 10}},
        {"half over opaque", {0, 0, 200, 255}, {200, 100, 0, 128}, {100, 50, 99, 255}},
        {"half over half", {0, 0, 200, 128}, {200, 100, 0, 128}, {133, 66, 65, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes dst = c.dst;
        blendRow(dst.data(), c.src.data(), 1);
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(CompositeImageRect, ClipsBothPicturesAndRefusesEmptyResults) {
    Ref<WrappedImage> dst = test::rowImageOf(bgra32Format, 2, 2, Bytes(16, 0));
    Ref<WrappedImage> src = test::rowImageOf(bgra32Format, 2, 1, {1, 1, 1, 255, 2, 2, 2, 255});
    EXPECT_TRUE(compositeImageRect(dst.get(), -1, 1, 5, 5, src.get(), 0, 0));
    EXPECT_EQ(test::pictureBytes(dst.get()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 255, 0, 0, 0, 0}));
    EXPECT_FALSE(compositeImageRect(dst.get(), 2, 0, 1, 1, src.get(), 0, 0));
    EXPECT_FALSE(compositeImageRect(dst.get(), 0, 0, 1, 1, src.get(), 0, 1));
    Ref<WrappedImage> grey = createWrappedBitmap(2, 2, grey8Format);
    EXPECT_ASSERTION(compositeImageRect(grey.get(), 0, 0, 1, 1, src.get(), 0, 0), "32-bit");
}

} // namespace
} // namespace zt

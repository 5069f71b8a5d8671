/*
 * Checks a small set of GDI-like objects: bitmaps with their pixel memory, palettes, and a context
 * they are selected into. Creating a DIB section also selects the new bitmap. Objects are plain
 * pointers, so a test deletes the context and the objects it made; deleting a context leaves the
 * selected objects alive, and they are deleted separately.
 */
#include "imaging/png/png_shim.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

GdiLikeBitmapInfo infoOf(int32_t width, int32_t height, uint16_t bits) {
    GdiLikeBitmapInfo info{};
    // 40 is the size of the Windows BITMAPINFOHEADER and 1 the plane count; the rest stays 0.
    info.header = {40, width, height, 1, bits, 0, 0, 0, 0, 0, 0};
    return info;
}

TEST(PngShim, DibSectionRowsAreBottomUpWholeWords) {
    GdiLikeContext* context = createCompatibleContext();
    uint8_t* bits = nullptr;
    GdiLikeBitmap* bitmap = createDibSection(context, infoOf(33, 3, 1), 0, &bits);
    // 33 bits need 5 bytes, rounded up to whole 4-byte words: 8. The picture's top row is last in
    // memory, hence the 2 * 8 below.
    EXPECT_EQ(bitmap->stride, 8);
    EXPECT_EQ(context->selectedBitmap, bitmap);
    EXPECT_EQ(bits, bitmap->pixels());
    EXPECT_EQ(bitmap->rows[0], bits + 2 * 8);
    EXPECT_EQ(bitmap->rows[2], bits);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(bits[i], 0);
    EXPECT_FALSE(bitmap->view);
    deleteCompatibleContext(context);
    deleteGdiLikeObject(bitmap);
}

TEST(PngShim, WholeByteDepthsHaveARowImageView) {
    GdiLikeContext* context = createCompatibleContext();
    for (auto [bits, format] : {std::pair{8, channel8Format}, {24, bgr24Format}, {32, bgra32Format}}) {
        uint8_t* pixels = nullptr;
        GdiLikeBitmap* bitmap = createDibSection(context, infoOf(3, 2, uint16_t(bits)), 0, &pixels);
        ASSERT_TRUE(bitmap->view);
        EXPECT_EQ(bitmap->view->format(), format);
        EXPECT_EQ(bitmap->view->width(), 3);
        EXPECT_EQ(bitmap->view->row(0), bitmap->rows[0]);
        // With two rows the lower one lies first in memory, so the view shares the bitmap's memory
        // and counts rows from the top.
        EXPECT_EQ(bitmap->view->row(1), pixels);
        deleteGdiLikeObject(bitmap);
    }
    deleteCompatibleContext(context);
}

TEST(PngShim, MisuseIsAnAssertion) {
    GdiLikeContext* context = createCompatibleContext();
    uint8_t* bits = nullptr;
    EXPECT_ASSERTION(createDibSection(context, infoOf(1, 1, 16), 0, &bits), "bit count");
    EXPECT_ASSERTION(createDibSection(context, infoOf(1, 1, 8), 1, &bits), "usage");
    deleteCompatibleContext(context);
}

TEST(PngShim, SelectingReplacesOnlyItsOwnKind) {
    GdiLikeContext* context = createCompatibleContext();
    uint8_t* bits = nullptr;
    GdiLikeBitmap* bitmap = createDibSection(context, infoOf(2, 2, 8), 0, &bits);
    GdiLikePalette* first = createGdiLikePalette({0x300, {{1, 2, 3, 0}}});
    GdiLikePalette* second = createGdiLikePalette({0x300, {}});
    EXPECT_EQ(selectGdiLikeObject(context, first), nullptr);
    EXPECT_EQ(selectGdiLikeObject(context, second), first);
    EXPECT_EQ(context->selectedBitmap, bitmap);
    // A null context, or an object that cannot be selected, such as a context, gives null.
    EXPECT_EQ(selectGdiLikeObject(nullptr, first), nullptr);
    EXPECT_EQ(selectGdiLikeObject(context, context), nullptr);
    deleteCompatibleContext(context);
    // The list names the base type because the three pointers differ in type.
    for (GdiLikeObject* o : std::initializer_list<GdiLikeObject*>{bitmap, first, second}) deleteGdiLikeObject(o);
}

TEST(PngShim, NearestPaletteIndex) {
    GdiLikePalette* palette =
        createGdiLikePalette({0x300, {{0, 0, 0, 0}, {200, 10, 10, 0}, {200, 10, 10, 0}, {0, 0, 255, 0}}});
    // Colours carry red in the low byte. 0x0000F0 is 40, 10 and 10 away from entry 1 but 240 away
    // from black in red.
    EXPECT_EQ(nearestPaletteIndex(palette, 0x0000F0), 1); // red 240: the first of two equal entries
    EXPECT_EQ(nearestPaletteIndex(palette, 0xF00000), 3); // blue in the third byte
    EXPECT_EQ(nearestPaletteIndex(palette, 0x101010), 0);
    GdiLikePalette* empty = createGdiLikePalette({0x300, {}});
    // An empty palette has no index to give, so the answer is -1.
    EXPECT_EQ(nearestPaletteIndex(empty, 0), -1);
    deleteGdiLikeObject(palette);
    deleteGdiLikeObject(empty);
}

} // namespace
} // namespace zt

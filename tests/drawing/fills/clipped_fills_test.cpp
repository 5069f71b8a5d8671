/*
 * Draws solid rectangles and bevel edges through a clip rectangle, then turns the bitmap into rows
 * of characters so that a failure prints as a picture. Clips here are half-open, and an empty one
 * draws nothing.
 */
#include "drawing/fills/clipped_fills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt {
namespace {

// One character per pixel: '.' for 0, 'a' and 'b' for the two colours.
std::vector<std::string> picture(const Bitmap& bitmap) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            const uint32_t p = bitmap.row32(y)[x];
            // A value outside the three known ones becomes '?', so a wrong colour fails instead of
            // passing for background.
            row += p == 0 ? '.' : (p == 0xFFAAAAAA ? 'a' : (p == 0xFFBBBBBB ? 'b' : '?'));
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ClippedFills, RectCutToTheClip) {
    Ref<Bitmap> bitmap = Bitmap::create(5, 3, bgra32Format);
    fillClippedRect(bitmap.get(), 0, 0, 4, 3, 0xFFAAAAAA, {1, 1, 9, 9});
    fillClippedRect(bitmap.get(), 0, 0, 5, 3, 0xFFBBBBBB, {4, 0, 4, 3}); // empty clip
    EXPECT_EQ(picture(*bitmap), (std::vector<std::string>{".....", ".aaa.", ".aaa."}));
}

TEST(ClippedFills, BevelCorners) {
    Ref<Bitmap> bitmap = Bitmap::create(6, 5, bgra32Format);
    // The second colour owns the top right and bottom left corner pixels, so the first colour
    // stops one pixel short on both its edges.
    fillBevelEdges(bitmap.get(), {1, 1, 5, 4}, 0xFFAAAAAA, 0xFFBBBBBB, {0, 0, 6, 5});
    EXPECT_EQ(picture(*bitmap), (std::vector<std::string>{"......", ".aaab.", ".a..b.", ".bbbb.", "......"}));

    Ref<Bitmap> clipped = Bitmap::create(6, 5, bgra32Format);
    // Clipping must cut the finished bevel, not move its edges to the clip: no new edge appears
    // along row 2 or column 3.
    fillBevelEdges(clipped.get(), {1, 1, 5, 4}, 0xFFAAAAAA, 0xFFBBBBBB, {0, 2, 4, 5});
    EXPECT_EQ(picture(*clipped), (std::vector<std::string>{"......", "......", ".a....", ".bbb..", "......"}));
}

} // namespace
} // namespace zt

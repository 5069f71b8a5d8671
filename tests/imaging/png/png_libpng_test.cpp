// Our PNG decoder against libpng on the same files, written by libpng: every colour type, bit
// depth and interlace method, palettes with and without transparency, and the image data split
// into IDAT chunks anew, empty ones among them. Both must give the same pixels, except the colour
// of pixels that are fully transparent in both.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "imaging/pictures/row_image.h"
#include "imaging/png/png_chunks.h"
#include "imaging/png/png_picture.h"
#include "tests/imaging/png/libpng_reference.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

// Every pixel of ours against libpng's; the first that differs is reported.
void expectSamePicture(const std::vector<uint8_t>& file, bool want32) {
    std::unique_ptr<PngImage> png = test::loadPng(Bytes(file.begin(), file.end()));
    PixelFormat* format = pngPixelFormat(*png, want32);
    ASSERT_TRUE(format);
    const bool ours32 = format == bgra32Format;
    Ref<RowImage> picture = createRowImage(int32_t(png->width()), int32_t(png->height()), format);
    ASSERT_TRUE(pngToBitmap(*png, picture.get()));
    const std::vector<uint8_t> theirs = test::readWithLibpng(file, ours32);
    const int pixelBytes = ours32 ? 4 : 3;
    ASSERT_EQ(theirs.size(), std::size_t(png->width()) * png->height() * pixelBytes);
    for (int32_t y = 0; y < picture->height(); ++y)
        for (int32_t x = 0; x < picture->width(); ++x) {
            const uint8_t* a = picture->row(y) + x * pixelBytes;
            const uint8_t* b = &theirs[(std::size_t(y) * picture->width() + x) * pixelBytes];
            if (!test::sameVisiblePixel(a, b, ours32)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << int(a[0]) << " " << int(a[1]) << " "
                              << int(a[2]) << (ours32 ? " " + std::to_string(a[3]) : "") << ", libpng " << int(b[0])
                              << " " << int(b[1]) << " " << int(b[2]) << (ours32 ? " " + std::to_string(b[3]) : "");
                return;
            }
        }
}

TEST(PngAgainstLibpng, EveryColourTypeDepthAndInterlace) {
    const std::pair<int, std::vector<int>> depths[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}},
    };
    for (const auto& [colorType, list] : depths)
        for (int depth : list)
            for (bool interlaced : {false, true})
                for (bool want32 : {false, true}) {
                    SCOPED_TRACE("colour type " + std::to_string(colorType) + ", depth " + std::to_string(depth) +
                                 (interlaced ? ", Adam7" : "") + (want32 ? ", 32-bit" : ""));
                    // Odd sizes leave Adam7 passes partly empty and packed rows with spare bits.
                    const auto picture = test::makeLibpngPicture(13, 9, colorType, depth, interlaced);
                    expectSamePicture(test::writeWithLibpng(picture), want32);
                }
}

TEST(PngAgainstLibpng, ImageDataSplitAnywhereWithEmptyChunks) {
    // A fixed seed: every run tries the same splits, and a failure names its round.
    std::mt19937 random(0x5EED);
    const std::pair<int, int> formats[] = {{0, 1}, {0, 16}, {2, 8}, {2, 16}, {3, 2}, {3, 8}, {4, 8}, {6, 16}};
    for (const auto& [colorType, depth] : formats)
        for (bool interlaced : {false, true}) {
            const auto file = test::writeWithLibpng(test::makeLibpngPicture(29, 17, colorType, depth, interlaced));
            for (int round = 0; round < 6; ++round) {
                SCOPED_TRACE("colour type " + std::to_string(colorType) + ", depth " + std::to_string(depth) +
                             (interlaced ? ", Adam7" : "") + ", round " + std::to_string(round));
                // Up to 12 chunks, a third of them empty, the others of 1 to 40 bytes.
                std::vector<std::size_t> sizes(std::uniform_int_distribution<std::size_t>(1, 12)(random));
                for (std::size_t& size : sizes)
                    size = random() % 3 == 0 ? 0 : std::uniform_int_distribution<std::size_t>(1, 40)(random);
                expectSamePicture(test::withIdatSizes(Bytes(file.begin(), file.end()), sizes), colorType == 6);
            }
        }
}

TEST(PngAgainstLibpng, PalettesWithTransparency) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "Adam7" : "not interlaced");
        auto oneTransparent = test::makeLibpngPicture(17, 6, 3, 4, interlaced);
        oneTransparent.paletteAlpha.assign(16, 255);
        oneTransparent.paletteAlpha[5] = 0;
        expectSamePicture(test::writeWithLibpng(oneTransparent), true);

        // Alpha in steps, two entries fully transparent, and a table shorter than the palette.
        auto graded = test::makeLibpngPicture(17, 6, 3, 8, interlaced);
        for (int i = 0; i < 200; ++i) graded.paletteAlpha.push_back(uint8_t(i * 13));
        graded.paletteAlpha[20] = 0;
        expectSamePicture(test::writeWithLibpng(graded), true);
    }
}

} // namespace
} // namespace zt

#include "drawing/transform/fitted_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "drawing/transform/transformed_image_renderer.h"
#include "imaging/loading/bitmap_image_source.h"
#include "tests/drawing/transform/transform_fixtures.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::SeparateRowsPicture;

// A handle over a random picture of the format; with alpha, the left half is transparent and the
// right half opaque.
Ref<ImageHandle> randomHandle(int32_t width, int32_t height, PixelFormat* format, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    Bytes bytes(static_cast<std::size_t>(width) * height * format->bytesPerPixel());
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(random));
    if (format->hasAlpha())
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                bytes[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = x < width / 2 ? 0 : 255;
    return makeHandleFromImage(test::bitmapOf(format, width, height, bytes).get(), true, u"test");
}

std::vector<uint8_t> dibPixel(DibSection* dib, int32_t x, int32_t y) {
    const int32_t bytes = dib->bitCount() / 8;
    const uint8_t* p = dib->topDownRow(y) + x * bytes;
    return {p, p + bytes};
}

// Width, height and bits per pixel; zeros for none.
std::vector<int32_t> dibShape(const DibSection* dib) {
    return dib ? std::vector<int32_t>{dib->width(), dib->height(), dib->bitCount()} : std::vector<int32_t>{0, 0, 0};
}

std::vector<uint8_t> picturePixel(Image* picture, int32_t x, int32_t y) {
    const RowImage* rows = imageAs<RowImage>(picture);
    const uint8_t* p = rows->row(y) + x * picture->bytesPerPixel();
    return {p, p + picture->bytesPerPixel()};
}

TEST(FitSize, AsTable) {
    struct Case {
        int32_t sw, sh, bw, bh;
        ImageSize fit;
    };
    const Case cases[] = {
        {200, 100, 100, 100, {100, 50}},
        {100, 200, 100, 100, {50, 100}},
        {100, 100, 100, 100, {100, 100}},
        {10, 10, 100, 50, {50, 50}},
        {10, 10, 30, 80, {30, 30}},
        // Halves round to even: 2.5 to 2, 3.5 to 4.
        {2, 5, 1, 100, {1, 2}},
        {2, 7, 1, 100, {1, 4}},
        {5, 2, 100, 1, {2, 1}},
        // A very long picture's short side rounds to 0.
        {1000, 1, 10, 10, {10, 0}},
    };
    for (const Case& c : cases) {
        const ImageSize fit = fitSize(c.sw, c.sh, c.bw, c.bh);
        EXPECT_EQ(fit.width, c.fit.width) << c.sw << "x" << c.sh << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(fit.height, c.fit.height) << c.sw << "x" << c.sh << " in " << c.bw << "x" << c.bh;
    }
}

TEST(RenderImageToDib, SmallPicturesEnlargeUnlessTold) {
    Ref<ImageHandle> handle = randomHandle(10, 10, bgr24Format, 1);
    Ref<DibSection> kept = renderImageToDib(handle.get(), 100, 50, {}, true, false);
    ASSERT_EQ(dibShape(kept.get()), (std::vector<int32_t>{10, 10, 24}));
    // Drawn at its own size, the picture is copied.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(dibPixel(kept.get(), x, y), picturePixel(handle->bitmap(), x, y)) << x << ", " << y;

    Ref<DibSection> enlarged = renderImageToDib(handle.get(), 100, 50, {}, false, false);
    ASSERT_EQ(dibShape(enlarged.get()), (std::vector<int32_t>{50, 50, 24}));
    // Every pixel is drawn, the corners as the picture's corners: the renderer into a target
    // filled with a colour no pixel has gives the same and leaves none of it.
    SeparateRowsPicture reference(50, 50, bgr24Format);
    reference.fill({0, 0, 0});
    auto renderer = TransformedImageRenderer::create(8, 8);
    renderer->setSource(imageAs<RowImage>(handle->bitmap()), false);
    renderer->prepare({0, 0, 50, 50}, {0, 0}, {5, 0}, {0, 5});
    renderer->render(reference.image());
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x) {
            const std::vector<uint8_t> p = dibPixel(enlarged.get(), x, y);
            ASSERT_EQ(p, std::vector<uint8_t>(reference.pixel(x, y), reference.pixel(x, y) + 3)) << x << ", " << y;
            ASSERT_NE(p, std::vector<uint8_t>(3, 0)) << x << ", " << y;
        }
    EXPECT_EQ(dibPixel(enlarged.get(), 0, 0), picturePixel(handle->bitmap(), 0, 0));
    EXPECT_EQ(dibPixel(enlarged.get(), 49, 49), picturePixel(handle->bitmap(), 9, 9));
}

TEST(RenderImageToDib, LargePicturesComeFromASmallerLevel) {
    Ref<ImageHandle> handle = randomHandle(400, 300, bgr24Format, 2);
    Ref<DibSection> dib = renderImageToDib(handle.get(), 100, 100, {}, true, false);
    ASSERT_EQ(dibShape(dib.get()), (std::vector<int32_t>{100, 75, 24}));
    // Level 1 (200 x 150) is the smallest above the box. Halved, the first target pixel's centre
    // lies between its first four pixels, each weighing a quarter.
    Image* level = handle->source()->level(1, bgr24Format, &RowImage::classInfo);
    ASSERT_EQ(level->width(), 200);
    for (int c = 0; c < 3; ++c) {
        const int sum = picturePixel(level, 0, 0)[c] + picturePixel(level, 1, 0)[c] + picturePixel(level, 0, 1)[c] +
                        picturePixel(level, 1, 1)[c];
        EXPECT_EQ(dibPixel(dib.get(), 0, 0)[c], sum / 4) << c;
    }
}

TEST(RenderImageToDib, AlphaFlattenedOrKept) {
    Ref<ImageHandle> handle = randomHandle(20, 10, bgra32Format, 3);
    const RgbTriple background = makeRgbTriple(30, 20, 10);

    // Flattened: 24 bits, the transparent half shows the background.
    Ref<DibSection> flat = renderImageToDib(handle.get(), 20, 10, background, true, true);
    ASSERT_EQ(dibShape(flat.get()), (std::vector<int32_t>{20, 10, 24}));
    EXPECT_EQ(dibPixel(flat.get(), 2, 5), (std::vector<uint8_t>{10, 20, 30}));
    const std::vector<uint8_t> opaque = picturePixel(handle->bitmap(), 15, 5);
    EXPECT_EQ(dibPixel(flat.get(), 15, 5), std::vector<uint8_t>(opaque.begin(), opaque.begin() + 3));

    // Kept: 32 bits, transparent pixels take the background at alpha 0.
    Ref<DibSection> kept = renderImageToDib(handle.get(), 20, 10, background, true, false);
    ASSERT_EQ(dibShape(kept.get()), (std::vector<int32_t>{20, 10, 32}));
    EXPECT_EQ(dibPixel(kept.get(), 2, 5), (std::vector<uint8_t>{10, 20, 30, 0}));
    EXPECT_EQ(dibPixel(kept.get(), 15, 5), opaque);
}

TEST(RenderImageToDib, ExtremePicturesAndContract) {
    EXPECT_FALSE(renderImageToDib(nullptr, 10, 10, {}, true, false));
    Ref<ImageHandle> handle = randomHandle(1000, 1, bgr24Format, 4);
    EXPECT_ASSERTION(renderImageToDib(handle.get(), 0, 10, {}, true, false), "fitted into 0 x 10");

    // A side that rounds to 0 is drawn one pixel thick.
    EXPECT_EQ(dibShape(renderImageToDib(handle.get(), 10, 10, {}, true, false).get()),
              (std::vector<int32_t>{10, 1, 24}));

    // Wider than 16.16 positions reach: a smaller level is drawn.
    Ref<ImageHandle> wide = randomHandle(40000, 2, bgra32Format, 5);
    for (const bool flatten : {true, false}) {
        EXPECT_EQ(dibShape(renderImageToDib(wide.get(), 100, 100, {}, true, flatten).get()),
                  (std::vector<int32_t>{100, 1, flatten ? 24 : 32}));
    }
}

} // namespace
} // namespace zt

/*
 * Checks picture scaling from its parts up to whole pictures: the table of horizontal taps, the
 * packed blend of two rows, and resampleImage, which is compared with literal tables, a scalar
 * rule and pixman. Positions are corner aligned, so the first and last target pixels fall on the
 * first and last source pixels, and weights run from 0 to 256. Exact equality is asked where the
 * arithmetic is the same; a tolerance is given where packed words or pixman's coarser weights
 * round differently. Refused calls must leave the target's bytes alone.
 */
#include "imaging/operations/resample.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <cstring>

#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(BuildTaps, CornerAlignedWithTheLastTapOnTheLastPixel) {
    std::vector<ResampleTap> taps;
    // The step is (3 - 1) / (5 - 1) = 0.5, giving positions 0, 0.5, 1, 1.5 and 2. The last one is
    // stored as index 1 with weight 256, not index 2 with weight 0, so that reading tapIndex + 1
    // stays inside the row.
    buildTaps(taps, 5, 3);
    const std::pair<int, int> expected[] = {{0, 0}, {0, 128}, {1, 0}, {1, 128}, {1, 256}};
    ASSERT_EQ(taps.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(taps[i].tapIndex, expected[i].first) << i;
        EXPECT_EQ(taps[i].tapWeight, expected[i].second) << i;
    }
    // With a single target pixel there is no step to compute; the tap lands on the last source
    // pixel, 3, written as index 2 with full weight.
    buildTaps(taps, 1, 4);
    EXPECT_EQ(taps[0].tapIndex, 2);
    EXPECT_EQ(taps[0].tapWeight, 256);
}

TEST(ResampleImage, ResultsAsTable) {
    struct Case {
        const char* what;
        PixelFormat* format;
        int32_t sw, sh;
        Bytes source;
        int32_t dw, dh;
        Bytes expected;
    };
    // Halving picks pixels by position and does not average: 4 to 2 has a step of 3, so 0 and 90
    // remain. In the blended rows the middle one lies at 0.5, weight 128: 100 + 128 x (50 - 100) /
    // 256 = 75. In the last case 128 x 255 / 256 = 127.5 is cut to 127.
    const Case cases[] = {
        {"one row widened", grey8Format, 3, 1, {0, 128, 255}, 5, 1, {0, 64, 128, 191, 255}},
        {"one row repeated", grey8Format, 3, 1, {0, 128, 255}, 5, 2, {0, 64, 128, 191, 255, 0, 64, 128, 191, 255}},
        {"one column fills",
         grey8Format,
         1,
         3,
         {10, 20, 30},
         3,
         5,
         {10, 10, 10, 15, 15, 15, 20, 20, 20, 25, 25, 25, 30, 30, 30}},
        {"one pixel", grey8Format, 1, 1, {77}, 2, 3, {77, 77, 77, 77, 77, 77}},
        {"rows blended", grey8Format, 2, 2, {0, 100, 200, 50}, 2, 3, {0, 100, 100, 75, 200, 50}},
        {"halved", grey8Format, 4, 1, {0, 30, 60, 90}, 2, 1, {0, 90}},
        {"24-bit pixels", bgr24Format, 2, 1, {0, 10, 200, 100, 20, 0}, 3, 1, {0, 10, 200, 50, 15, 100, 100, 20, 0}},
        {"32-bit pixels interpolate alpha",
         bgra32Format,
         2,
         2,
         {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255},
         1,
         3,
         {0, 0, 0, 0, 127, 127, 127, 127, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<WrappedImage> src = test::rowImageOf(c.format, c.sw, c.sh, c.source);
        Ref<WrappedImage> dst = createWrappedBitmap(c.dw, c.dh, c.format);
        ASSERT_TRUE(resampleImage(dst.get(), src.get()));
        EXPECT_EQ(test::pictureBytes(dst.get()), c.expected);
    }
}

// The interpolating kernels of every depth against the rule written out per channel.
TEST(ResampleImage, KernelsMatchThePerChannelRule) {
    std::vector<ResampleTap> taps;
    // Source and target are one row high, so the vertical blend cannot change the result and the
    // horizontal kernel can be compared exactly.
    buildTaps(taps, 13, 9);
    for (PixelFormat* format : {grey8Format, bgr24Format, bgra32Format}) {
        SCOPED_TRACE(format->name());
        int32_t n = format->bytesPerPixel();
        Bytes source(9 * n);
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 97 + 13);
        Bytes expected;
        for (const ResampleTap& t : taps)
            for (int32_t c = 0; c < n; ++c) {
                // Reading the pixel after tapIndex is within bounds even for the last tap, which
                // has index 7 and weight 256 for nine source pixels.
                int32_t a = source[t.tapIndex * n + c], b = source[(t.tapIndex + 1) * n + c];
                expected.push_back(static_cast<uint8_t>(a + ((t.tapWeight * (b - a)) >> 8)));
            }
        Ref<WrappedImage> src = test::rowImageOf(format, 9, 1, source);
        Ref<WrappedImage> dst = createWrappedBitmap(13, 1, format);
        ASSERT_TRUE(resampleImage(dst.get(), src.get()));
        EXPECT_EQ(test::pictureBytes(dst.get()), expected);
    }
}

TEST(ResampleImage, SameSizeCopiesExactlyFromBitmapsToo) {
    Bytes pixels(7 * 5 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    Ref<Bitmap> src = test::bitmapOf(bgr24Format, 7, 5, pixels);
    Ref<Bitmap> dst = Bitmap::create(7, 5, bgr24Format);
    // Equal sizes must give back the source bytes with no rounding, hence the exact comparison.
    ASSERT_TRUE(resampleImage(dst.get(), src.get()));
    EXPECT_EQ(test::pictureBytes(dst.get()), pixels);
}

TEST(ResampleImage, RefusedWithoutTouchingTheTarget) {
    Ref<WrappedImage> dst = createWrappedBitmap(2, 2, bgra32Format);
    // A known non-zero fill makes a stray write visible in the final comparison with the bytes
    // saved here.
    dst->fillRect({0, 0, 2, 2}, 0x01020304);
    Bytes before = test::pictureBytes(dst.get());
    Ref<WrappedImage> otherFormat = createWrappedBitmap(2, 2, rgba32Format);
    // Rows of somebody else's may be wider than the picture cap allows a bitmap to be.
    Bytes wideRow(65537 * 4);
    Ref<RowImage> wide = RowImage::create({65537, 1}, bgra32Format, {wideRow.data()}, 0);
    EXPECT_FALSE(resampleImage(dst.get(), otherFormat.get()));
    EXPECT_FALSE(resampleImage(dst.get(), wide.get()));
    Ref<WrappedImage> dst16 = createWrappedBitmap(2, 2, rgb565Format);
    // The formats match and the sizes differ, so what is refused here is scaling 2-byte pixels.
    EXPECT_FALSE(resampleImage(dst16.get(), createWrappedBitmap(3, 3, rgb565Format).get()));
    EXPECT_EQ(test::pictureBytes(dst.get()), before);
}

TEST(ResampleImage, WidestSourceReachesItsLastPixel) {
    Bytes rows(2 * maxResampleSourceWidth);
    // Only the last pixel of either row is non-zero, so a tap that falls short by one pixel at
    // full weight would read 0. The middle target row is halfway between the two: 200 + 128 x (100
    // - 200) / 256 = 150.
    rows[maxResampleSourceWidth - 1] = 200;
    rows[2 * maxResampleSourceWidth - 1] = 100;
    Ref<RowImage> src = RowImage::create({maxResampleSourceWidth, 2}, grey8Format,
                                         {rows.data(), rows.data() + maxResampleSourceWidth}, maxResampleSourceWidth);
    Ref<WrappedImage> dst = createWrappedBitmap(3, 3, grey8Format);
    ASSERT_TRUE(resampleImage(dst.get(), src.get()));
    EXPECT_EQ(dst->row(0)[2], 200);
    EXPECT_EQ(dst->row(1)[2], 150);
    EXPECT_EQ(dst->row(2)[2], 100);
}

// The rule written out per channel: a vertical blend of the two source rows around the target
// row's position (truncating toward zero), then a horizontal one (rounding down), each weight in
// 1/256 steps.
int32_t verticalBlend(int32_t r, int32_t q, int32_t w) {
    return r + w * (q - r) / 256;
}
// Rounding down differs from the vertical rule when the difference is negative: from 200 to 199
// with weight 1, -1 >> 8 is -1 and gives 199, while -1 / 256 is 0 and gives 200.
int32_t horizontalBlend(int32_t r, int32_t q, int32_t w) {
    return r + ((w * (q - r)) >> 8);
}

// Computes one channel of one target pixel, blending vertically first and horizontally second. The
// order matters because both steps drop fractions. The horizontal position comes in as a tap from
// buildTaps, while the vertical one is worked out here independently.
int32_t scalarSample(const Bytes& source, int32_t sw, int32_t sh, int32_t n, int ch, const ResampleTap& horizontal,
                     int32_t y, int32_t dh) {
    // For 7 source rows and 16 target rows the step is 6 / 15 = 0.4, so y = 4 lies at 1.6: row j =
    // 1 with weight rint(0.6 x 256) = 154. A target one row high samples the first source row.
    const double pos = dh > 1 ? y * (double(sh - 1) / (dh - 1)) : 0;
    const int32_t j = int32_t(pos);
    const int32_t w = int32_t(std::rint((pos - j) * 256));
    auto row = [&](int32_t x) {
        const auto at = [&](int32_t yy) { return int32_t(source[(std::size_t(yy) * sw + x) * n + ch]); };
        // On the last target row j can already be the last source row; the minimum then blends
        // that row with itself instead of reading past the end.
        return verticalBlend(at(j), at(std::min(j + 1, sh - 1)), w);
    };
    // A one-column source has no pixel to the right, so the horizontal blend is skipped.
    if (sw == 1) return row(0);
    return horizontalBlend(row(horizontal.tapIndex), row(horizontal.tapIndex + 1), horizontal.tapWeight);
}

struct ScaleCase {
    int32_t sw, sh, dw, dh;
};
// The cases cover enlarging, shrinking, a change of height alone, narrower but taller, and an
// unchanged size.
const ScaleCase scaleCases[] = {{9, 7, 23, 16}, {40, 30, 13, 11}, {17, 5, 17, 12}, {31, 19, 8, 31}, {6, 6, 6, 6}};

Bytes variedPixels(std::size_t count) {
    Bytes pixels(count);
    uint32_t noise = 7;
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned overflow wraps, so the sequence is the same on each run. The top byte is taken
        // because the low bits of such a generator repeat after short periods; the first byte is
        // 61.
        noise = noise * 1664525u + 1013904223u;
        pixels[i] = static_cast<uint8_t>(noise >> 24);
    }
    return pixels;
}

// Whole pictures of every depth against the scalar rule. The vertical blend works on packed words,
// where a lane's truncation may borrow one from the lane above, so the two agree within 1.
TEST(ResampleImage, AgreesWithTheScalarRuleWithinOne) {
    for (PixelFormat* format : {grey8Format, bgr24Format, bgra32Format})
        for (const ScaleCase& c : scaleCases) {
            SCOPED_TRACE(format->name() + " " + std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                         std::to_string(c.dw) + "x" + std::to_string(c.dh));
            const int32_t n = format->bytesPerPixel();
            const Bytes source = variedPixels(std::size_t(c.sw) * c.sh * n);
            Ref<WrappedImage> src = test::rowImageOf(format, c.sw, c.sh, source);
            Ref<WrappedImage> dst = createWrappedBitmap(c.dw, c.dh, format);
            ASSERT_TRUE(resampleImage(dst.get(), src.get()));
            const Bytes ours = test::pictureBytes(dst.get());
            std::vector<ResampleTap> taps;
            buildTaps(taps, c.dw, c.sw);
            for (int32_t y = 0; y < c.dh; ++y)
                for (int32_t x = 0; x < c.dw; ++x)
                    for (int ch = 0; ch < n; ++ch)
                        ASSERT_NEAR(ours[(std::size_t(y) * c.dw + x) * n + ch],
                                    scalarSample(source, c.sw, c.sh, n, ch, taps[x], y, c.dh), 1)
                            << "pixel (" << x << ", " << y << "), channel " << ch;
        }
}

// pixman's bilinear filter samples at pixel centres; shifted by half a pixel of the scale it
// samples where ours does. Its weights have 7 bits, ours 8, and both truncate, so the two agree
// within 4.
TEST(ResampleImage, AgreesWithPixmanBilinearScalingWithinFour) {
    for (const ScaleCase& c : scaleCases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh));
        Bytes source = variedPixels(std::size_t(c.sw) * c.sh * 4);
        // Opaque pixels: pixman interpolates premultiplied colour, which is then the same as ours.
        for (std::size_t i = 3; i < source.size(); i += 4) source[i] = 255;
        Ref<WrappedImage> src = test::rowImageOf(bgra32Format, c.sw, c.sh, source);
        Ref<WrappedImage> dst = createWrappedBitmap(c.dw, c.dh, bgra32Format);
        ASSERT_TRUE(resampleImage(dst.get(), src.get()));
        const Bytes ours = test::pictureBytes(dst.get());

        Bytes theirs(std::size_t(c.dw) * c.dh * 4);
        // The a8r8g8b8 format describes a 32-bit word, which on a little-endian machine lies in
        // memory as blue, green, red, alpha, the order of bgra32. The images use the buffers of
        // source and theirs directly, so both must outlive them.
        pixman_image_t* in =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, c.sw, c.sh, reinterpret_cast<uint32_t*>(source.data()), c.sw * 4);
        pixman_image_t* out =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, c.dw, c.dh, reinterpret_cast<uint32_t*>(theirs.data()), c.dw * 4);
        const double sx = c.dw > 1 ? double(c.sw - 1) / (c.dw - 1) : 0;
        const double sy = c.dh > 1 ? double(c.sh - 1) / (c.dh - 1) : 0;
        pixman_transform_t transform;
        pixman_transform_init_identity(&transform);
        transform.matrix[0][0] = pixman_double_to_fixed(sx);
        // pixman maps the target centre x + 0.5 to sx * (x + 0.5) + t. With t = 0.5 - 0.5 * sx
        // that is sx * x + 0.5, the centre of source position sx * x. For 9 to 23 pixels, x = 22
        // gives 8.5, the centre of the last source pixel.
        transform.matrix[0][2] = pixman_double_to_fixed(0.5 - 0.5 * sx);
        transform.matrix[1][1] = pixman_double_to_fixed(sy);
        transform.matrix[1][2] = pixman_double_to_fixed(0.5 - 0.5 * sy);
        pixman_image_set_transform(in, &transform);
        pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Where the filter reaches past the border, the edge pixel is repeated; without this
        // pixman would blend in transparent black.
        pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, c.dw, c.dh);
        // Releasing the images does not free the pixels, so theirs can still be compared below.
        pixman_image_unref(in);
        pixman_image_unref(out);
        for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], theirs[i], 4) << "byte " << i;
    }
}

TEST(PackedRowLerp, WordsBlendTwoLanesPerProductTailBytesOneByOne) {
    // The first four bytes go as one word: a lane's truncation can borrow from the lane above,
    // so they do not always equal the byte rule (weight 1 gives 9, not 10, in byte 0).
    const Bytes row{10, 200, 0, 255, 9, 100, 7};
    const Bytes next{9, 100, 255, 0, 10, 100, 3};
    // Weight 1, bytes 0 and 2 together: the difference is 255 x 65536 - 1, divided by 256 it is
    // 65279, and adding 10 gives 0xFF09. The mask keeps 9 in byte 0 and 0 in byte 2. The three
    // tail bytes have no neighbouring lane and follow the plain byte rule.
    const std::pair<int32_t, Bytes> cases[] = {
        {0, {10, 200, 0, 255, 9, 100, 7}},  {1, {9, 200, 0, 254, 9, 100, 7}},    {128, {9, 150, 127, 127, 9, 100, 5}},
        {255, {9, 101, 254, 0, 9, 100, 4}}, {256, {9, 100, 255, 0, 10, 100, 3}},
    };
    for (const auto& [w, expected] : cases) {
        SCOPED_TRACE(w);
        Bytes out(row.size());
        // The row that weight 256 selects is passed before the one that weight 0 selects; swapping
        // them would reverse the blend.
        packedRowLerp(out.data(), next.data(), row.data(), static_cast<int32_t>(row.size()), w);
        EXPECT_EQ(out, expected);
    }
}

// Long rows go through the wide path; each word must still follow the packed rule as written.
TEST(PackedRowLerp, WideRowsFollowThePackedRule) {
    auto lanes = [](uint32_t q, uint32_t r, int64_t w, uint32_t mask) {
        // The difference covers two lanes at once and may be negative. Times 256 it can exceed 32
        // bits, hence the 64-bit type.
        int64_t diff = static_cast<int64_t>(q & mask) - static_cast<int64_t>(r & mask);
        return static_cast<uint32_t>(w * diff / 256 + (r & mask)) & mask;
    };
    // 37 bytes make nine whole words and one tail byte, so both loops below have work.
    Bytes row(37), next(37);
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>(i * 71 + 5);
        next[i] = static_cast<uint8_t>(i * 29 + 200);
    }
    for (int32_t w : {0, 1, 77, 128, 200, 255, 256}) {
        SCOPED_TRACE(w);
        Bytes expected(row.size());
        std::size_t i = 0;
        for (; i + 4 <= row.size(); i += 4) {
            uint32_t q, r;
            std::memcpy(&q, &next[i], 4);
            std::memcpy(&r, &row[i], 4);
            // The odd bytes are shifted down to fit the same mask, blended, and shifted back
            // between the even ones.
            uint32_t v = lanes(q, r, w, 0x00FF00FF) | lanes(q >> 8, r >> 8, w, 0x00FF00FF) << 8;
            std::memcpy(&expected[i], &v, 4);
        }
        for (; i < row.size(); ++i) expected[i] = static_cast<uint8_t>(row[i] + w * (next[i] - row[i]) / 256);
        Bytes out(row.size());
        packedRowLerp(out.data(), next.data(), row.data(), static_cast<int32_t>(row.size()), w);
        EXPECT_EQ(out, expected);
    }
}

} // namespace
} // namespace zt

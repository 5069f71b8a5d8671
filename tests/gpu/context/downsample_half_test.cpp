/*
 * Compares the halving of 32-bit pictures with a plain scalar rule: each output byte is the
 * truncated mean of the same channel in a two by two block. The row kernels are tested first, at
 * each instruction level the machine can run, and then the bitmap function with its choices:
 * halving for an exact half size, ordinary resampling for another size and an assertion for
 * unsuitable input. Noise comes from fixed seeds, so a failure repeats.
 */
#include "gpu/context/downsample_half.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/assert.h"
#include "imaging/operations/resample.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {
namespace {

using Bytes = std::vector<uint8_t>;

// Noise with runs of 0 and 255 mixed in: the sums at the 16-bit lanes' extremes.
Bytes noise(std::size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(seed >> 24);
        if (i % 7 == 3) bytes[i] = 255;
        // Runs last, so 0 wins where both apply: at i = 38, 38 % 7 is 3 and 38 % 11 is 5.
        if (i % 11 == 5) bytes[i] = 0;
    }
    return bytes;
}

// The plain rule, byte by byte.
uint8_t quarterSum(const uint8_t* top, const uint8_t* bottom, std::size_t byte) {
    // byte + 4 is the same channel of the next pixel. The sum is an int, so 4 * 255 = 1020 does
    // not overflow before the division.
    return static_cast<uint8_t>((top[byte] + top[byte + 4] + bottom[byte] + bottom[byte + 4]) / 4);
}

Ref<Bitmap> noisePicture(int32_t width, int32_t height, PixelFormat* format, uint32_t seed) {
    Ref<Bitmap> picture = Bitmap::create(width, height, format);
    for (int32_t y = 0; y < height; ++y) {
        const Bytes row = noise(static_cast<std::size_t>(width) * 4, seed + static_cast<uint32_t>(y));
        std::copy(row.begin(), row.end(), picture->row(y));
    }
    return picture;
}

// Every row length up to a few blocks of four and one of a tile's, at every level.
TEST(DownsampleHalf, RowKernelOfEveryLevelFollowsThePlainRule) {
    for (SimdLevel level : runnableSimdLevels()) {
        SCOPED_TRACE(simdLevelName(level));
        for (int32_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 512}) {
            const auto bytes = static_cast<std::size_t>(count) * 4;
            const Bytes top = noise(bytes * 2, 3 + count), bottom = noise(bytes * 2, 71 + count);
            // Four spare bytes of 0xAB follow the output to reveal a write past its end; at count
            // 0 they are the whole buffer.
            Bytes expected(bytes), got(bytes + 4, 0xAB);
            // Output byte 5 is channel 1 of pixel 1, whose source pixels start at byte 8, so it
            // averages bytes 9 and 13 of both rows.
            for (std::size_t i = 0; i < bytes; ++i)
                expected[i] = quarterSum(top.data() + (i / 4) * 8, bottom.data() + (i / 4) * 8, i % 4);
            halfRowKernel(level)(got.data(), top.data(), bottom.data(), count);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(bytes)), expected) << count;
            EXPECT_EQ(got[bytes], 0xAB) << count << " pixels: written past the row";
        }
    }
}

TEST(DownsampleHalf, HalfSizeAveragesEachBlockWithTruncation) {
    for (PixelFormat* format : {bgra32Format, bgra32PremultipliedFormat}) {
        Ref<Bitmap> source = Bitmap::create(4, 4, format);
        // Block (0, 0): blue sums to 3, green 4, red 1020 and alpha 7 -> 0, 1, 255, 1.
        const uint32_t block[2][2] = {{0x07FF0103, 0x00FF0100}, {0x00FF0100, 0x00FF0100}};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) source->row32(y)[x] = block[y][x];
        // The other blocks one value each, so they come out as that value.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                if (x >= 2 || y >= 2)
                    source->row32(y)[x] = 0x10203040u * static_cast<uint32_t>(1 + x / 2 + 2 * (y / 2));
        Ref<Bitmap> destination = Bitmap::create(2, 2, format);
        downsampleBitmapHalf(source.get(), destination.get());
        EXPECT_EQ(destination->row32(0)[0], 0x01FF0100u);
        // Blocks are numbered 1 + x / 2 + 2 * (y / 2), so this one, from x = 2 and y = 0, holds 2
        // times the base value. Its four pixels are equal, so the mean is exact.
        EXPECT_EQ(destination->row32(0)[1], 0x10203040u * 2);
        EXPECT_EQ(destination->row32(1)[0], 0x10203040u * 3);
        EXPECT_EQ(destination->row32(1)[1], 0x10203040u * 4);
    }
}

TEST(DownsampleHalf, WholePicturesOfOddSidesFollowThePlainRule) {
    // These are the output sizes; the source is twice as large each way. Widths 9 and 17 leave one
    // pixel over after blocks of four.
    for (const auto& [width, height] : {std::pair{1, 1}, {3, 5}, {9, 2}, {17, 3}, {64, 64}}) {
        Ref<Bitmap> source = noisePicture(2 * width, 2 * height, bgra32PremultipliedFormat, 5);
        Ref<Bitmap> destination = Bitmap::create(width, height, bgra32PremultipliedFormat);
        downsampleBitmapHalf(source.get(), destination.get());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (std::size_t c = 0; c < 4; ++c)
                    ASSERT_EQ(destination->row(y)[x * 4 + c],
                              quarterSum(source->row(2 * y) + x * 8, source->row(2 * y + 1) + x * 8, c))
                        << width << "x" << height << " at " << x << ", " << y;
    }
}

TEST(DownsampleHalf, OtherSizesAreResampled) {
    Ref<Bitmap> source = noisePicture(4, 4, bgra32Format, 9);
    // 3 by 3 is not half of 4 by 4, so the result must match resampleImage byte for byte.
    Ref<Bitmap> got = Bitmap::create(3, 3, bgra32Format);
    Ref<Bitmap> expected = Bitmap::create(3, 3, bgra32Format);
    downsampleBitmapHalf(source.get(), got.get());
    ASSERT_TRUE(resampleImage(expected.get(), source.get()));
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(Bytes(got->row(y), got->row(y) + 12), Bytes(expected->row(y), expected->row(y) + 12)) << y;
}

TEST(DownsampleHalf, RefusesMissingPicturesAndOtherFormats) {
    Ref<Bitmap> straight = Bitmap::create(4, 4, bgra32Format);
    Ref<Bitmap> premultiplied = Bitmap::create(2, 2, bgra32PremultipliedFormat);
    Ref<Bitmap> wide = Bitmap::create(4, 4, bgr24Format);
    Ref<Bitmap> wideHalf = Bitmap::create(2, 2, bgr24Format);
    EXPECT_THROW(downsampleBitmapHalf(nullptr, premultiplied.get()), AssertionFailure);
    EXPECT_THROW(downsampleBitmapHalf(straight.get(), nullptr), AssertionFailure);
    // The sizes fit in this call and the next, so the formats alone cause the refusal: first two
    // that differ, then two equal ones of 24 bits.
    EXPECT_THROW(downsampleBitmapHalf(straight.get(), premultiplied.get()), AssertionFailure);
    EXPECT_THROW(downsampleBitmapHalf(wide.get(), wideHalf.get()), AssertionFailure);
}

} // namespace
} // namespace zt

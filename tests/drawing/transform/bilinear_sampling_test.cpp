#include "drawing/transform/bilinear_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/drawing/transform/transform_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::SeparateRowsPicture;

// Channel c at 16.16 position (fu, fv) in double precision; false when the nearest pixel is
// outside.
bool referenceSample(const SeparateRowsPicture& picture, int32_t fu, int32_t fv, int c, double& value) {
    const double qu = fu / 65536.0, qv = fv / 65536.0;
    const double nu = std::floor(qu + 0.5), nv = std::floor(qv + 0.5);
    if (nu < 0 || nu >= picture.image()->width() || nv < 0 || nv >= picture.image()->height()) return false;
    value = test::referenceBilinear(picture, qu, qv, c);
    return true;
}

TEST(BilinearSampling, WeightsSumToOneAndNeverGoNegative) {
    for (const int32_t fx : {0, 1, 0x7FFF, 0x8000, 0xFFFF})
        for (const int32_t fy : {0, 1, 0x4000, 0xFFFF}) {
            const BilinearWeights w = bilinearWeights(fx, fy);
            EXPECT_EQ(w.w00 + w.w10 + w.w01 + w.w11, 0x10000u) << fx << ", " << fy;
            EXPECT_LE(w.w00, 0x10000u) << fx << ", " << fy;
        }
    // Only the low 16 bits weigh: the integer part, negative too, selects the pixels.
    EXPECT_EQ(bilinearWeights(-0x4000, 0).w10, 0xC000u);
}

TEST(BilinearSampling, CheckedSamplesAgainstADoubleReference) {
    std::mt19937 random(2);
    for (PixelFormat* format : {bgr24Format, bgra32Format}) {
        const int channels = format->bytesPerPixel();
        SeparateRowsPicture picture(7, 5, format);
        picture.fillRandom(random);
        // Positions from a pixel beyond every edge to a pixel past it.
        std::uniform_int_distribution<int32_t> u(-2 * 65536, 8 * 65536), v(-2 * 65536, 6 * 65536);
        int inside = 0;
        for (int i = 0; i < 20000; ++i) {
            const FixedVec2 at{u(random), v(random)};
            Sample<4> out{};
            Sample<3> out24{};
            const bool taken = channels == 3 ? sampleBilinear24(*picture.image(), at, out24)
                                             : sampleBilinear32(*picture.image(), at, out);
            if (channels == 3) std::copy_n(out24.c, 3, out.c);
            double value;
            const bool expected = referenceSample(picture, at.x, at.y, 0, value);
            if (!expected) {
                EXPECT_FALSE(taken) << at.x << ", " << at.y;
                continue;
            }
            double alpha = 1;
            if (channels == 4) referenceSample(picture, at.x, at.y, 3, alpha);
            // The 32-bit sampler declines samples whose alpha comes out 0.
            EXPECT_EQ(taken, channels == 3 || out.c[3] != 0);
            for (int c = 0; c < channels; ++c) {
                referenceSample(picture, at.x, at.y, c, value);
                EXPECT_LE(std::abs(static_cast<long>(out.c[c]) - std::lround(value)), 1)
                    << at.x << ", " << at.y << " channel " << c;
            }
            inside += taken;
        }
        EXPECT_GT(inside, 5000);
    }
}

TEST(BilinearSampling, NearestPixelDecidesAtHalfPixels) {
    SeparateRowsPicture picture(3, 2, bgr24Format);
    picture.fill({10, 20, 30});
    Sample<3> out;
    // Pixel centres at integers: -1/2 still rounds to column 0, a step less does not; w - 1/2
    // rounds to column w, outside.
    EXPECT_TRUE(sampleBilinear24(*picture.image(), {-0x8000, 0}, out));
    EXPECT_FALSE(sampleBilinear24(*picture.image(), {-0x8001, 0}, out));
    EXPECT_TRUE(sampleBilinear24(*picture.image(), {2 * 65536 + 0x7FFF, 0}, out));
    EXPECT_FALSE(sampleBilinear24(*picture.image(), {2 * 65536 + 0x8000, 0}, out));
    EXPECT_FALSE(sampleBilinear24(*picture.image(), {0, 65536 + 0x8000}, out));
    // Positions that wrap near the top of the range are outside too.
    EXPECT_FALSE(sampleBilinear24(*picture.image(), {INT32_MAX, 0}, out));
    EXPECT_FALSE(sampleBilinear24(*picture.image(), {INT32_MIN, 0}, out));
}

TEST(BilinearSampling, UncheckedEqualsCheckedInside) {
    std::mt19937 random(4);
    SeparateRowsPicture picture(6, 6, bgra32Format);
    picture.fillRandom(random);
    std::uniform_int_distribution<int32_t> position(0, 5 * 65536 - 1);
    for (int i = 0; i < 5000; ++i) {
        const FixedVec2 at{position(random), position(random)};
        Sample<4> checked;
        sampleBilinearChecked<4>(*picture.image(), at, checked);
        const Sample<4> unchecked = sampleBilinearUnchecked<4>(picture.image()->rows(), at);
        EXPECT_TRUE(std::equal(checked.c, checked.c + 4, unchecked.c)) << at.x << ", " << at.y;
    }
}

} // namespace
} // namespace zt

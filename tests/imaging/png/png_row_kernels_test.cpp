#include "imaging/png/png_row_kernels.h"

#include <gtest/gtest.h>

#include "foundation/core/types.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt {
namespace {

// Rows of every length around the block sizes and of a picture's width, each level against the
// portable kernels; the targets start filled so that a byte written past the row shows.
TEST(PngRowKernels, EveryLevelWritesThePortableBytes) {
    const PngRowKernels& portable = pngRowKernels(SimdLevel::portable);
    for (SimdLevel level : runnableSimdLevels()) {
        SCOPED_TRACE(simdLevelName(level));
        const PngRowKernels& kernels = pngRowKernels(level);
        for (uint32_t n = 0; n <= 1920; n = n < 24 ? n + 1 : n * 2 + 3) {
            SCOPED_TRACE(n);
            const Bytes rgba = test::noiseBytes(std::size_t(n) * 4, n), alpha = test::noiseBytes(n, n + 1);
            const Bytes filled(std::size_t(n) * 4 + 8, 0xA5);
            Bytes expected = filled, got = filled, expectedAlpha = filled, gotAlpha = filled;
            portable.rgbToBgr(expected.data(), rgba.data(), n);
            kernels.rgbToBgr(got.data(), rgba.data(), n);
            EXPECT_EQ(got, expected);
            portable.rgbaToBgrAndAlpha(expected.data(), expectedAlpha.data(), rgba.data(), n);
            kernels.rgbaToBgrAndAlpha(got.data(), gotAlpha.data(), rgba.data(), n);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(gotAlpha, expectedAlpha);
            portable.bgrAndAlphaToBgra(expected.data(), rgba.data(), alpha.data(), n);
            kernels.bgrAndAlphaToBgra(got.data(), rgba.data(), alpha.data(), n);
            EXPECT_EQ(got, expected);
        }
    }
}

} // namespace
} // namespace zt

#include "imaging/operations/resample_kernels.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/types.h"
#include "tests/imaging/picture_fixtures.h"

namespace zt {
namespace {

// Rows of every length up to a few blocks, and one of a picture's width; the bytes include runs
// of equal values and the extremes, where the packed rule's borrows and carries show.
TEST(ResampleKernels, RowBlendOfEveryLevelEqualsThePortableOne) {
    for (SimdLevel level : runnableSimdLevels()) {
        SCOPED_TRACE(simdLevelName(level));
        for (int32_t count : {0, 1, 3, 4, 15, 16, 17, 31, 32, 33, 47, 64, 71, 1920 * 4}) {
            const auto length = static_cast<std::size_t>(count);
            Bytes row = test::noiseBytes(length, 11), next = test::noiseBytes(length, 23);
            for (std::size_t i = 0; i < length; i += 5) {
                row[i] = i % 3 == 0 ? 255 : 0;
                next[i] = i % 2 == 0 ? row[i] : static_cast<uint8_t>(255 - row[i]);
            }
            for (int32_t weight = 0; weight <= 256; ++weight) {
                Bytes expected(static_cast<std::size_t>(count)), got(static_cast<std::size_t>(count));
                portableRowLerp(expected.data(), next.data(), row.data(), count, weight);
                resampleKernels(level).rowLerp(got.data(), next.data(), row.data(), count, weight);
                ASSERT_EQ(got, expected) << count << " bytes, weight " << weight;
            }
        }
    }
}

// Taps of widening, narrowing and near-equal scales, so that weights 0 and 256, repeated source
// pixels and the row's last pixel all occur.
TEST(ResampleKernels, PixelKernelOfEveryLevelEqualsThePortableOne) {
    const std::pair<int32_t, int32_t> scales[] = {{1, 2}, {7, 3}, {8, 9}, {17, 40}, {33, 32}, {64, 500}, {3840, 1920}};
    for (SimdLevel level : runnableSimdLevels()) {
        SCOPED_TRACE(simdLevelName(level));
        for (const auto& [dstCount, srcCount] : scales) {
            std::vector<ResampleTap> taps;
            buildTaps(taps, dstCount, srcCount);
            const Bytes source = test::noiseBytes(std::size_t(srcCount) * 4, uint32_t(dstCount));
            Bytes expected(std::size_t(dstCount) * 4), got(std::size_t(dstCount) * 4);
            portableLerp32(expected.data(), source.data(), taps.data(), dstCount);
            resampleKernels(level).lerp32(got.data(), source.data(), taps.data(), dstCount);
            ASSERT_EQ(got, expected) << srcCount << " to " << dstCount << " pixels";
        }
    }
}

} // namespace
} // namespace zt

// One mipmap step of a 2048 x 2048 premultiplied tile into 1024 x 1024: ours against the plain
// per-channel loop the kernels must match, and against pixman scaling by one half with bilinear
// sampling (every sample falls midway between four pixels: the same 2 x 2 mean, rounded).
#include <pixman.h>

#include "bench/ratio_reporter.h"
#include "bench/shared_buffer.h"
#include "gpu/context/downsample_half.h"
#include "imaging/modules.h"
#include "imaging/pictures/pixel_format.h"

namespace {

// Even, so that each target pixel has a full block of 2 x 2 source pixels.
constexpr int32_t side = 2048;

using Buffer = zt::bench::SharedBuffer;

void ourHalf(benchmark::State& state) {
    // Buffers and images are made before the loop, so only the halving is timed.
    Buffer src(side, side, 4), dst(side / 2, side / 2, 4);
    zt::Ref<zt::RowImage> in = src.image(zt::bgra32PremultipliedFormat);
    zt::Ref<zt::RowImage> out = dst.image(zt::bgra32PremultipliedFormat);
    for (auto _ : state) {
        zt::downsampleBitmapHalf(in.get(), out.get());
        benchmark::DoNotOptimize(dst.bytes());
    }
}

void plainHalf(benchmark::State& state) {
    Buffer src(side, side, 4), dst(side / 2, side / 2, 4);
    for (auto _ : state) {
        for (int32_t y = 0; y < side / 2; ++y) {
            // Target row y is made from source rows 2y and 2y + 1, so the last one, 1023, reads
            // rows 2046 and 2047.
            const uint8_t* top = src.pixel(0, 2 * y);
            const uint8_t* bottom = src.pixel(0, 2 * y + 1);
            uint8_t* out = dst.pixel(0, y);
            // The source pointers move two pixels, 8 bytes, for each target pixel of 4 bytes. Four
            // channel values add up to 1020 at most, and the shift rounds down: 10, 11, 11 and 11
            // make 43 and give 10.
            for (int32_t x = 0; x < side / 2; ++x, top += 8, bottom += 8, out += 4)
                for (int32_t c = 0; c < 4; ++c)
                    out[c] = static_cast<uint8_t>((top[c] + top[c + 4] + bottom[c] + bottom[c + 4]) >> 2);
        }
        benchmark::DoNotOptimize(dst.bytes());
    }
}

void pixmanHalf(benchmark::State& state) {
    Buffer src(side, side, 4), dst(side / 2, side / 2, 4);
    pixman_image_t* in = src.pixman(PIXMAN_a8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_a8r8g8b8);
    pixman_transform_t transform;
    // The transform leads from target to source positions, so a scale of 2 halves the picture. The
    // centre of target pixel 0, at 0.5, lands at 1.0, midway between source pixels 0 and 1.
    pixman_transform_init_scale(&transform, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
    pixman_image_set_transform(in, &transform);
    // Without this pixman takes the nearest pixel and no mean is formed.
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, side / 2, side / 2);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

// The function names are the benchmark names, and the table in main must repeat them.
BENCHMARK(ourHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(plainHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanHalf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    return zt::bench::runWithRatios(argc, argv,
                                    {{"ourHalf", "plainHalf", "2048 to 1024, the plain loop"},
                                     {"ourHalf", "pixmanHalf", "2048 to 1024, pixman bilinear half"}});
}

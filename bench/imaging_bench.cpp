// Converting and resampling a 1920 x 1080 picture against pixman on the same buffers: BGRA to
// BGR, premultiplying, halving and doubling.
#include <pixman.h>

#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shared_buffer.h"
#include "imaging/modules.h"
#include "imaging/operations/resample.h"
#include "imaging/pictures/row_image.h"

namespace {

using zt::bench::SharedBuffer;

// Times four picture operations twice each, once with the zt functions and once with pixman. Each
// benchmark makes its own SharedBuffer pair, wraps it as images of the library under test and
// repeats one call in the timed loop, so set-up and release stay out of the measurement. Scaling
// goes through ourScale and pixmanScale, which the halving and doubling benchmarks call with the
// target size. main pairs the results by benchmark name.
constexpr int32_t width = 1920;
constexpr int32_t height = 1080;

void ourConvert(benchmark::State& state) {
    SharedBuffer src(width, height, 4), dst(width, height, 3);
    auto in = src.image(zt::bgra32Format);
    auto out = dst.image(zt::bgr24Format);
    for (auto _ : state) out->copyImage(in.get());
    benchmark::DoNotOptimize(dst.words.data());
}

void pixmanConvert(benchmark::State& state) {
    SharedBuffer src(width, height, 4), dst(width, height, 3);
    // pixman names channels from the high bits of a word down, so on a little-endian machine
    // a8r8g8b8 lies in memory as B, G, R, A and r8g8b8 as B, G, R, matching the formats in
    // ourConvert.
    pixman_image_t* in = src.pixman(PIXMAN_a8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_r8g8b8);
    // PIXMAN_OP_SRC overwrites the destination without reading it, so each iteration does the same
    // work.
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

void ourPremultiply(benchmark::State& state) {
    SharedBuffer src(width, height, 4), dst(width, height, 4);
    auto in = src.image(zt::bgra32Format);
    auto out = dst.image(zt::bgra32PremultipliedFormat);
    for (auto _ : state) out->copyImage(in.get());
}

// Colour without alpha, masked by the same pixels' alpha: pixman's way of premultiplying.
void pixmanPremultiply(benchmark::State& state) {
    SharedBuffer src(width, height, 4), dst(width, height, 4);
    // The x8 format ignores the stored alpha and reads the colour as opaque, so the mask
    // multiplies it just once. The word 0x80FF0000 is read as full red, and the mask's 128/255
    // turns it into 0x80800000.
    pixman_image_t* colour = src.pixman(PIXMAN_x8r8g8b8);
    pixman_image_t* alpha = src.pixman(PIXMAN_a8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_a8r8g8b8);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, colour, alpha, out, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(colour);
    pixman_image_unref(alpha);
    pixman_image_unref(out);
}

void ourScale(benchmark::State& state, int32_t w, int32_t h) {
    SharedBuffer src(width, height, 4), dst(w, h, 4);
    auto in = src.image(zt::bgra32Format);
    auto out = dst.image(zt::bgra32Format);
    for (auto _ : state) zt::resampleImage(out.get(), in.get());
}

void pixmanScale(benchmark::State& state, int32_t w, int32_t h) {
    SharedBuffer src(width, height, 4), dst(w, h, 4);
    pixman_image_t* in = src.pixman(PIXMAN_a8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_a8r8g8b8);
    pixman_transform_t transform;
    // The transform maps destination positions back to the source, hence source size over target
    // size: 1920 / 960 = 2.0 when halving, 1920 / 3840 = 0.5 when doubling.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(width) / w),
                                pixman_double_to_fixed(static_cast<double>(height) / h));
    pixman_image_set_transform(in, &transform);
    // At a step of 2.0 each target pixel centre falls midway between source pixels, so the
    // bilinear filter averages a 2 x 2 block.
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

// BENCHMARK registers functions that take only the state, so these four wrappers fix the target
// size.
void ourHalve(benchmark::State& state) {
    ourScale(state, width / 2, height / 2);
}
void pixmanHalve(benchmark::State& state) {
    pixmanScale(state, width / 2, height / 2);
}
void ourDouble(benchmark::State& state) {
    ourScale(state, width * 2, height * 2);
}
void pixmanDouble(benchmark::State& state) {
    pixmanScale(state, width * 2, height * 2);
}

BENCHMARK(ourConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(ourPremultiply)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanPremultiply)->Unit(benchmark::kMillisecond);
BENCHMARK(ourHalve)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanHalve)->Unit(benchmark::kMillisecond);
BENCHMARK(ourDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanDouble)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    // Each pair repeats two registered function names, followed by the label for their ratio.
    int result = zt::bench::runWithRatios(argc, argv,
                                          {{"ourConvert", "pixmanConvert", "BGRA to BGR"},
                                           {"ourPremultiply", "pixmanPremultiply", "premultiply"},
                                           {"ourHalve", "pixmanHalve", "halve"},
                                           {"ourDouble", "pixmanDouble", "double"}});
    return result;
}

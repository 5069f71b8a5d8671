// Transformed pictures against pixman on the same pixels: a 1920 x 1080 picture rotated by 10
// degrees and scaled by 0.8 about its centre into a 1920 x 1080 target with bilinear sampling,
// opaque 24-bit (pixman: SRC between x8r8g8b8 pictures) and 32-bit with alpha (pixman: OVER into
// a8r8g8b8); and a 4000 x 3000 picture fitted into 400 x 300 for a preview.
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shared_buffer.h"
#include "drawing/modules.h"
#include "drawing/transform/fitted_picture.h"
#include "drawing/transform/transformed_image_renderer.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/modules.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/row_image.h"

namespace {

constexpr int32_t width = 1920;
constexpr int32_t height = 1080;

using Buffer = zt::bench::SharedBuffer;

// The same pixels 32 bits wide for pixman: opaque, or premultiplied as its alpha formats are.
Buffer widened(Buffer& source, bool premultiply) {
    Buffer out(source.w, source.h, 4);
    for (int32_t y = 0; y < source.h; ++y)
        for (int32_t x = 0; x < source.w; ++x) {
            const uint8_t* s = source.pixel(x, y);
            uint8_t* d = out.pixel(x, y);
            const int alpha = source.bytesPerPixel == 4 ? s[3] : 255;
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(premultiply ? s[c] * alpha / 255 : s[c]);
            d[3] = static_cast<uint8_t>(alpha);
        }
    return out;
}

// Rotation by 10 degrees and scale 0.8 about the centres of source and target.
struct Mapping {
    zt::Vec2 origin, axisU, axisV;
};

Mapping rotatedAndScaled() {
    const double angle = 10 * std::numbers::pi / 180, scale = 0.8;
    const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    const double cx = width / 2.0, cy = height / 2.0;
    // The origin is what remains of the centre after stepping cx along axisU and cy along axisV,
    // which makes source centre (960, 540) land on target centre (960, 540). With c about 0.788
    // and s about 0.139 it comes to roughly (278.7, -18.8). The axes are the images of one source
    // pixel's step to the right and down.
    return {{static_cast<float>(cx - (c * cx - s * cy)), static_cast<float>(cy - (s * cx + c * cy))},
            {static_cast<float>(c), static_cast<float>(s)},
            {static_cast<float>(-s), static_cast<float>(c)}};
}

// pixman maps target positions to source positions: the inverse of the mapping.
void setPixmanMapping(pixman_image_t* image, const Mapping& m) {
    const double ux = m.axisU.x, uy = m.axisU.y, vx = m.axisV.x, vy = m.axisV.y;
    // For a rotation with uniform scale the determinant is the scale squared, here 0.64. The
    // divisions below need it to be nonzero, so an axis pair that collapses to a line cannot be
    // passed in.
    const double det = ux * vy - vx * uy;
    const double a = vy / det, b = -vx / det, c = -uy / det, d = ux / det;
    // The translation sends the mapped origin back to source position (0, 0). It has to go through
    // the inverted axes too; negating the origin alone would be right only without rotation and
    // scale.
    const double tx = -(a * m.origin.x + b * m.origin.y), ty = -(c * m.origin.x + d * m.origin.y);
    pixman_transform_t transform;
    // Starting from identity leaves the bottom row at 0, 0, 1, so filling in the two upper rows is
    // enough for an affine transform.
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(a);
    transform.matrix[0][1] = pixman_double_to_fixed(b);
    transform.matrix[0][2] = pixman_double_to_fixed(tx);
    transform.matrix[1][0] = pixman_double_to_fixed(c);
    transform.matrix[1][1] = pixman_double_to_fixed(d);
    transform.matrix[1][2] = pixman_double_to_fixed(ty);
    pixman_image_set_transform(image, &transform);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

// The buffers, images and renderer are set up once, outside the timing. Each pass then prepares
// the mapping anew and draws, so the cost of preparing counts as well.
void ourRotated(benchmark::State& state, zt::PixelFormat* format) {
    Buffer src(width, height, format->bytesPerPixel()), dst(width, height, 3);
    auto in = src.image(format);
    auto out = dst.image(zt::bgr24Format);
    const Mapping m = rotatedAndScaled();
    auto renderer = zt::TransformedImageRenderer::create(8, 8);
    renderer->setSource(in.get(), false);
    for (auto _ : state) {
        renderer->prepare({0, 0, width, height}, m.origin, m.axisU, m.axisV);
        renderer->render(out.get());
    }
    benchmark::DoNotOptimize(dst.words.data());
}

// Widening the source happens before the loop and stays out of the measured time. The mapping
// comes from the same function ourRotated uses, so both sides draw the same geometry.
void pixmanRotated(benchmark::State& state, bool alpha) {
    Buffer src(width, height, alpha ? 4 : 3), dst(width, height, 4);
    Buffer wide = widened(src, alpha);
    pixman_image_t* in = wide.pixman(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8);
    pixman_image_t* out = dst.pixman(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8);
    setPixmanMapping(in, rotatedAndScaled());
    const pixman_op_t op = alpha ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    // Source and target offsets are all 0 because the transform on the source picture carries the
    // whole placement. The target isn't cleared between passes, so with OVER each pass blends onto
    // the result of the one before.
    for (auto _ : state) pixman_image_composite32(op, in, nullptr, out, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

void ourRotated24(benchmark::State& state) {
    ourRotated(state, zt::bgr24Format);
}
void pixmanRotated24(benchmark::State& state) {
    pixmanRotated(state, false);
}
void ourRotated32(benchmark::State& state) {
    ourRotated(state, zt::bgra32Format);
}
void pixmanRotated32(benchmark::State& state) {
    pixmanRotated(state, true);
}

// Both axes shrink by the same factor, 4000 / 400 = 3000 / 300 = 10, so the picture fills the box
// without borders and one scale serves both directions.
constexpr int32_t largeWidth = 4000, largeHeight = 3000, boxWidth = 400, boxHeight = 300;

zt::Ref<zt::Bitmap> largePicture() {
    zt::Ref<zt::Bitmap> bitmap = zt::Bitmap::create(largeWidth, largeHeight, zt::bgr24Format);
    // Here x counts bytes, not pixels, so the three channels of a pixel differ. The cast keeps the
    // low 8 bits: x = 100, y = 10 gives 830 ^ 15 = 817, stored as 49.
    for (int32_t y = 0; y < largeHeight; ++y)
        for (int32_t x = 0; x < largeWidth * 3; ++x)
            bitmap->row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y >> 6));
    return bitmap;
}

// The first preview of a picture: its size levels are made on the way.
void ourFitFresh(benchmark::State& state) {
    zt::Ref<zt::Bitmap> bitmap = largePicture();
    for (auto _ : state) {
        // A new handle in each pass starts without levels from the pass before. Moving it out of
        // the loop would turn this into the cached case.
        zt::Ref<zt::ImageHandle> handle = zt::makeHandleFromImage(bitmap.get(), false, u"large");
        benchmark::DoNotOptimize(zt::renderImageToDib(handle.get(), boxWidth, boxHeight, {}, true, false).get());
    }
}

// pixman's downscaling filter over the whole picture: box-filtered separable convolution.
void pixmanFitFresh(benchmark::State& state) {
    Buffer src(largeWidth, largeHeight, 4), dst(boxWidth, boxHeight, 4);
    pixman_image_t* in = src.pixman(PIXMAN_x8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_x8r8g8b8);
    const double scale = static_cast<double>(largeWidth) / boxWidth;
    pixman_transform_t transform;
    // The transform leads from target to source, so shrinking takes a factor above 1: target
    // column 40 reads around source column 400.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
    pixman_image_set_transform(in, &transform);
    int n = 0;
    // The filter has to be built for the same factor as the transform, or target pixels would
    // average too small or too large an area. At 10, each one gathers about 10 x 10 source pixels.
    // The call also stores the number of parameters in n, which setting the filter needs.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(in, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    // pixman keeps its own copy of the parameters, so the array can go before the first composite.
    std::free(params);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, boxWidth, boxHeight);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

// A repaint at a new size: the level (500 x 375) is cached, only the fit is drawn.
void ourFitCached(benchmark::State& state) {
    zt::Ref<zt::Bitmap> bitmap = largePicture();
    zt::Ref<zt::ImageHandle> handle = zt::makeHandleFromImage(bitmap.get(), false, u"large");
    // This untimed draw makes the level that the timed ones find through the same handle; its
    // picture is dropped.
    zt::renderImageToDib(handle.get(), boxWidth, boxHeight, {}, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(zt::renderImageToDib(handle.get(), boxWidth, boxHeight, {}, true, false).get());
}

void pixmanFitCached(benchmark::State& state) {
    // The source has the size of the cached level, one eighth of 4000 x 3000, so both sides only
    // do the last step.
    Buffer src(500, 375, 4), dst(boxWidth, boxHeight, 4);
    pixman_image_t* in = src.pixman(PIXMAN_x8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_x8r8g8b8);
    pixman_transform_t transform;
    // Both factors are 1.25, a step small enough for bilinear sampling without a wider filter.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(500.0 / boxWidth),
                                pixman_double_to_fixed(375.0 / boxHeight));
    pixman_image_set_transform(in, &transform);
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, boxWidth, boxHeight);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

// Each benchmark is registered under its function's name, and main pairs them by these strings, so
// a renamed function needs its entry there changed too.
BENCHMARK(ourRotated24)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanRotated24)->Unit(benchmark::kMillisecond);
BENCHMARK(ourRotated32)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanRotated32)->Unit(benchmark::kMillisecond);
BENCHMARK(ourFitFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanFitFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(ourFitCached)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanFitCached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The modules stay in scope until runWithRatios has returned, so the benchmarks run while they
    // are started.
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::drawingModules};
    return zt::bench::runWithRatios(argc, argv,
                                    {{"ourRotated24", "pixmanRotated24", "rotated 24-bit"},
                                     {"ourRotated32", "pixmanRotated32", "rotated 32-bit with alpha"},
                                     {"ourFitFresh", "pixmanFitFresh", "fit 4000x3000 into 400x300, levels made"},
                                     {"ourFitCached", "pixmanFitCached", "fit 4000x3000 into 400x300, level cached"}});
}

// Drawing onto a 1920 x 1080 24-bit back buffer against pixman compositing the same buffers: a
// 32-bit picture with its alpha, a 24-bit picture at half opacity, and a translucent fill.
#include <pixman.h>

#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shared_buffer.h"
#include "drawing/modules.h"
#include "drawing/surfaces/drawing_surface.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/modules.h"
#include "imaging/pictures/row_image.h"

namespace {

using zt::bench::SharedBuffer;

// Times three ways of drawing over a whole 24-bit buffer, each once through a drawing surface and
// once through pixman. Both sides work on buffers of the same size and starting pattern, allocated
// before the timed loop. Each pass draws onto the result of the one before, as the destination is
// not reset. The surface and the pixman images merely point into the buffers, so a buffer has to
// outlive whatever draws on it.
constexpr int32_t width = 1920;
constexpr int32_t height = 1080;

// A software surface whose back buffer is the buffer's memory, damaged all over.
class BufferSurface : public zt::DrawingSurface {
public:
    static zt::Ref<BufferSurface> create(SharedBuffer& buffer) {
        auto surface = zt::Ref<BufferSurface>::adopt(new BufferSurface(buffer));
        surface->resize(nullptr, {0, 0, buffer.w, buffer.h});
        surface->addDamage({0, 0, buffer.w, buffer.h});
        return surface;
    }

protected:
    // Ignores the requested size and returns an image over the whole buffer, so the surface must
    // have the buffer's size, as create gives it.
    zt::Ref<zt::RowImage> createBackBuffer(int32_t, int32_t) override { return buffer_.image(zt::bgr24Format); }

private:
    explicit BufferSurface(SharedBuffer& buffer)
        : buffer_(buffer) {}
    // Not owned. In the benchmarks the buffer is declared before the surface and is therefore
    // destroyed after it.
    SharedBuffer& buffer_;
};

constexpr zt::Rect everywhere{0, 0, width, height};

// The shared body of the two picture benchmarks. The byte count must fit the format, 4 for bgra32
// and 3 for bgr24, because the source rows are laid out from it.
void drawPicture(benchmark::State& state, zt::PixelFormat* format, int32_t pixelBytes, float opacity) {
    SharedBuffer src(width, height, pixelBytes), dst(width, height, 3);
    zt::Ref<zt::RowImage> picture = src.image(format);
    // The handle and the picture refer to the memory of src, which is declared first and so goes
    // last.
    zt::Ref<zt::ImageHandle> handle = zt::makeHandleFromImage(picture.get(), false, u"picture");
    zt::Ref<BufferSurface> surface = BufferSurface::create(dst);
    zt::DrawTransform transform;
    zt::resetDrawTransform(transform);
    transform.opacity = opacity;
    for (auto _ : state) surface->drawImage(handle.get(), everywhere, transform);
    benchmark::DoNotOptimize(dst.words.data());
}

void ourAlphaPicture(benchmark::State& state) {
    drawPicture(state, zt::bgra32Format, 4, 1);
}

void pixmanAlphaPicture(benchmark::State& state) {
    SharedBuffer src(width, height, 4), dst(width, height, 3);
    // pixman names the channels from the high bits of a pixel down, so on a little-endian machine
    // a8r8g8b8 lies in memory as blue, green, red, alpha, the order of the picture on our side.
    pixman_image_t* in = src.pixman(PIXMAN_a8r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_r8g8b8);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, in, nullptr, out, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

void ourHalfOpacity(benchmark::State& state) {
    drawPicture(state, zt::bgr24Format, 3, 0.5f);
}

void pixmanHalfOpacity(benchmark::State& state) {
    SharedBuffer src(width, height, 3), dst(width, height, 3);
    pixman_image_t* in = src.pixman(PIXMAN_r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_r8g8b8);
    // Just the alpha of this mask counts: 0x8000 of 0xFFFF is about 0.50001, the counterpart of
    // opacity 0.5.
    const pixman_color_t half{0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, in, mask, out, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(in);
    pixman_image_unref(mask);
    pixman_image_unref(out);
}

void ourTranslucentFill(benchmark::State& state) {
    SharedBuffer dst(width, height, 3);
    zt::Ref<BufferSurface> surface = BufferSurface::create(dst);
    for (auto _ : state) surface->fillRect(everywhere, zt::makeColor(200, 100, 50, 128));
    benchmark::DoNotOptimize(dst.words.data());
}

void pixmanTranslucentFill(benchmark::State& state) {
    SharedBuffer dst(width, height, 3);
    pixman_image_t* out = dst.pixman(PIXMAN_r8g8b8);
    // Premultiplied, as pixman keeps colours.
    const pixman_color_t colour{0x6464, 0x3232, 0x1919, 0x8000};
    // The counterpart of (200, 100, 50) at alpha 128. 200 * 128 / 255 is about 100, or 0x64,
    // widened to 16 bits as 0x6464; 100 and 50 become 0x32 and 0x19 in the same way.
    pixman_image_t* fill = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, fill, nullptr, out, 0, 0, 0, 0, 0, 0, width, height);
    // Dropping the images does not free the pixels, which belong to the buffer's vector.
    pixman_image_unref(fill);
    pixman_image_unref(out);
}

BENCHMARK(ourAlphaPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanAlphaPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(ourHalfOpacity)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanHalfOpacity)->Unit(benchmark::kMillisecond);
BENCHMARK(ourTranslucentFill)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanTranslucentFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::drawingModules};
    // The names must equal those of the registered functions, or the ratio line is missing.
    return zt::bench::runWithRatios(argc, argv,
                                    {{"ourAlphaPicture", "pixmanAlphaPicture", "32-bit picture with alpha"},
                                     {"ourHalfOpacity", "pixmanHalfOpacity", "24-bit picture at opacity 0.5"},
                                     {"ourTranslucentFill", "pixmanTranslucentFill", "translucent fill"}});
}

// Skin pieces over a 1920 x 1080 picture against pixman on the same pixels: a 48 x 48 nine-patch
// with 8-pixel insets drawn over the whole picture, and a 256 x 256 picture stretched over it,
// both bilinear and blended source-over. The sources have every alpha; the destination is opaque,
// as a skin's background is. pixman works on premultiplied copies, with the cells padded at their
// edges.
#include <pixman.h>

#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shared_buffer.h"
#include "drawing/color/color.h"
#include "imaging/modules.h"
#include "imaging/operations/nine_patch.h"
#include "imaging/operations/picture_blending.h"

namespace {

using zt::bench::SharedBuffer;

// Times two kinds of scaled, alpha-blended drawing onto an opaque full-size picture, with zt and
// with pixman. The zt side gets the pattern with straight alpha and draws with one call per
// iteration. The pixman side gets premultiplied words, and for the nine-patch a list of nine
// scaled images prepared before the timed loop. The destination is not reset between iterations;
// blending over opaque pixels leaves them opaque, so later iterations meet the same kind of
// background.
constexpr int32_t width = 1920;
constexpr int32_t height = 1080;
constexpr int32_t patchSide = 48;
// Twice the inset must stay below patchSide, or the middle row and column of cells would have no
// pixels.
constexpr int32_t inset = 8;
constexpr int32_t stretchSide = 256;

// The pattern with every pixel opaque.
SharedBuffer opaque(int32_t w, int32_t h) {
    SharedBuffer buffer(w, h, 4);
    // Only the alpha byte changes: 0x40123456 becomes 0xFF123456. An opaque word is the same in
    // straight and premultiplied form, so both libraries can draw on this buffer.
    for (uint32_t& word : buffer.words) word |= 0xFF000000;
    return buffer;
}

// The pattern premultiplied, for pixman.
SharedBuffer premultiplied(int32_t w, int32_t h) {
    SharedBuffer buffer(w, h, 4);
    // pixman's OVER adds the source colour as it stands to the dimmed destination, so straight
    // colours would come out too bright.
    for (uint32_t& word : buffer.words) word = zt::premultiplyColor(word);
    return buffer;
}

// Changes the given image in place and returns the same pointer, so the call can sit inside an
// expression. No reference is added; the caller still has one to release.
pixman_image_t* scaledSource(pixman_image_t* image, int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth,
                             int32_t destHeight) {
    pixman_transform_t transform;
    // Steps are source pixels per destination pixel: a 32-pixel middle cell spread over 1904
    // pixels gets about 0.0168, and a corner of 8 onto 8 gets 1.0.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(sourceWidth) / destWidth),
                                pixman_double_to_fixed(static_cast<double>(sourceHeight) / destHeight));
    pixman_image_set_transform(image, &transform);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Bilinear samples at the border reach past the image. Without padding they would mix in
    // transparent pixels and fade the edges of each cell.
    pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
    return image;
}

void ourNinePatch(benchmark::State& state) {
    SharedBuffer patchPixels(patchSide, patchSide, 4), dst = opaque(width, height);
    auto picture = patchPixels.image(zt::bgra32Format);
    auto out = dst.image(zt::bgra32Format);
    zt::NinePatch patch;
    zt::NinePatch::assignWhole(patch, picture.get(), inset, inset, inset, inset);
    for (auto _ : state) zt::drawNinePatch(out.get(), {0, 0, width, height}, patch);
    benchmark::DoNotOptimize(dst.words.data());
}

// The same nine cells, each a pixman image over its part of the patch, scaled onto its cell.
void pixmanNinePatch(benchmark::State& state) {
    SharedBuffer patchPixels = premultiplied(patchSide, patchSide), dst = opaque(width, height);
    pixman_image_t* out = dst.pixman(PIXMAN_a8r8g8b8);
    // The edges are 0, 8, 40, 48 in the patch, 0, 8, 1912, 1920 across and 0, 8, 1072, 1080 down.
    // Corners keep their size, while the centre grows from 32 x 32 to 1904 x 1064.
    const int32_t sourceEdges[4] = {0, inset, patchSide - inset, patchSide};
    const int32_t destX[4] = {0, inset, width - inset, width};
    const int32_t destY[4] = {0, inset, height - inset, height};
    struct Cell {
        pixman_image_t* source;
        int32_t x, y, w, h;
    };
    std::vector<Cell> cells;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const int32_t sx = sourceEdges[column], sy = sourceEdges[row];
            const int32_t sw = sourceEdges[column + 1] - sx, sh = sourceEdges[row + 1] - sy;
            // The offset counts words, with patchSide words to a row: the centre cell starts at 8
            // * 48 + 8 = 392.
            uint32_t* bits = patchPixels.words.data() + sy * patchSide + sx;
            // The image is as small as its cell but steps by the stride of the whole patch.
            // Padding therefore repeats the cell's own edge instead of reading its neighbours.
            // pixman does not copy the bits, so patchPixels has to outlive the cells.
            pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, bits, patchPixels.stride());
            const int32_t w = destX[column + 1] - destX[column], h = destY[row + 1] - destY[row];
            cells.push_back({scaledSource(source, sw, sh, w, h), destX[column], destY[row], w, h});
        }
    // Source coordinates start at 0 for every cell, because each image begins at its cell's first
    // pixel; only the destination position differs.
    for (auto _ : state)
        for (const Cell& c : cells)
            pixman_image_composite32(PIXMAN_OP_OVER, c.source, nullptr, out, 0, 0, 0, 0, c.x, c.y, c.w, c.h);
    for (const Cell& c : cells) pixman_image_unref(c.source);
    pixman_image_unref(out);
}

void ourStretch(benchmark::State& state) {
    SharedBuffer src(stretchSide, stretchSide, 4), dst = opaque(width, height);
    auto in = src.image(zt::bgra32Format);
    auto out = dst.image(zt::bgra32Format);
    const zt::Rect whole{0, 0, width, height};
    // The scale differs by axis: 1920 / 256 = 7.5 across and 1080 / 256, about 4.2, down.
    for (auto _ : state) zt::stretchBlendRect(out.get(), in.get(), whole, {0, 0, stretchSide, stretchSide}, whole);
    benchmark::DoNotOptimize(dst.words.data());
}

void pixmanStretch(benchmark::State& state) {
    SharedBuffer src = premultiplied(stretchSide, stretchSide), dst = opaque(width, height);
    // scaledSource hands back the image it was given, so the single unref of in below releases it.
    pixman_image_t* in = scaledSource(src.pixman(PIXMAN_a8r8g8b8), stretchSide, stretchSide, width, height);
    pixman_image_t* out = dst.pixman(PIXMAN_a8r8g8b8);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, in, nullptr, out, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(in);
    pixman_image_unref(out);
}

BENCHMARK(ourNinePatch)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanNinePatch)->Unit(benchmark::kMillisecond);
BENCHMARK(ourStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanStretch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    // The first two strings of each pair must stay equal to the function names registered above.
    return zt::bench::runWithRatios(argc, argv,
                                    {{"ourNinePatch", "pixmanNinePatch", "nine-patch 48 x 48 over 1920 x 1080"},
                                     {"ourStretch", "pixmanStretch", "stretch 256 x 256 to 1920 x 1080"}});
}

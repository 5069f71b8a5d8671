// The anti-aliased rasterizer against Cairo filling and stroking the same paths into a 32-bit
// picture of the same size, opaque solid colour, Cairo's default anti-aliasing and OVER:
// glyph-sized outlines, the box renderer's rounded boxes from 16 to 256 pixels, a 1024-pixel
// star by the even-odd rule, and strokes 1.5 and 4 pixels wide.
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "drawing/modules.h"
#include "drawing/raster/rasterizer.h"
#include "imaging/modules.h"

namespace {

using zt::Path;
using zt::PathElement;

// Registers two benchmarks for each scene, one drawing with the project's rasterizer and one with
// Cairo, and hands the name pairs to the ratio reporter. The scenes are built once as flat lists
// of path elements, where a curve takes two or three neighbouring elements, and both sides read
// the same list. Set-up, that is the target, the white background and the conversion to a Cairo
// path, happens before the timed loop. Inside the loop the same path is drawn again and again onto
// the same picture, without clearing it in between.
constexpr zt::Color paint = 0xFF3366CC;

// The scenes are filled by position, so the order of the members matters. The name also becomes
// part of the two benchmark names and must be unique.
struct Scene {
    std::string name;
    Path path;
    int32_t width, height;
    bool evenOdd = false;
    float strokeWidth = 0; // 0: a fill
    bool closed = false;
};

// Four cubics, starting and ending at the rightmost point, so no closing element is needed for a
// fill. The control points lie 0.5522847 of a radius from the ends of each quarter, the usual
// cubic approximation of a circle. The direction is changed by flipping the sign of the vertical
// offsets; clockwise is meant with y growing downwards.
void addEllipse(Path& path, float cx, float cy, float rx, float ry, bool clockwise) {
    const float kx = 0.5522847f * rx, ky = (clockwise ? 1 : -1) * 0.5522847f * ry, sy = clockwise ? ry : -ry;
    zt::addPathElement(path, cx + rx, cy, zt::pathMoveTo);
    // For centre 128, 128 and both radii 100, clockwise, the first quarter is about (228, 183.2),
    // (183.2, 228), (128, 228).
    const float quarters[4][6] = {{cx + rx, cy + ky, cx + kx, cy + sy, cx, cy + sy},
                                  {cx - kx, cy + sy, cx - rx, cy + ky, cx - rx, cy},
                                  {cx - rx, cy - ky, cx - kx, cy - sy, cx, cy - sy},
                                  {cx + kx, cy - sy, cx + rx, cy - ky, cx + rx, cy}};
    // A cubic is stored as three elements in a row, both control points and then the end, each
    // with the cubic command.
    for (const auto& q : quarters)
        for (int i = 0; i < 3; ++i) zt::addPathElement(path, q[2 * i], q[2 * i + 1], zt::pathCubicTo);
}

std::vector<Scene> makeScenes() {
    std::vector<Scene> scenes;
    {
        // An 'o' at a 16-pixel size: a bowl and its counter drawn the other way round.
        Scene s{"glyph_o_16", {}, 16, 16};
        addEllipse(s.path, 8, 9, 6.2f, 6.4f, true);
        // Under the winding rule the opposite direction brings the count inside back to 0, so the
        // counter stays empty. Drawn the same way round it would be filled.
        addEllipse(s.path, 8, 9, 3.6f, 4.1f, false);
        scenes.push_back(std::move(s));
    }
    {
        // A 'b' at 24 pixels: a stem and a bowl of cubics with a counter of quadratics.
        Scene s{"glyph_b_24", {}, 24, 24};
        Path& p = s.path;
        // Each row is x, y and a command number that is cast to PathCommand, so the table depends
        // on the numeric values of that enum. The rows with 3 belong together in threes and the
        // rows with 2 in twos.
        const float points[][3] = {{3, 1, 0},      {7, 1, 1},        {7, 9, 1},      {10, 7.5f, 3},
                                   {19, 6, 3},     {21, 14, 3},      {21, 22, 3},    {10, 24, 3},
                                   {7, 20, 3},     {7, 22.5f, 1},    {3, 22.5f, 1},  {7.2f, 15, 0},
                                   {7.2f, 19, 2},  {11, 20.5f, 2},   {14, 20.5f, 2}, {17.2f, 20.5f, 2},
                                   {17.2f, 15, 2}, {17.2f, 9.5f, 2}, {13, 9.5f, 2},  {7.2f, 9.5f, 2}};
        for (const auto& e : points) zt::addPathElement(p, e[0], e[1], static_cast<zt::PathCommand>(e[2]));
        scenes.push_back(std::move(s));
    }
    for (int32_t size : {16, 32, 64, 128, 256}) {
        Scene s{"box_" + std::to_string(size), {}, size, size};
        const float border = size / 32.0f;
        // The outline is inset by half the border: size 64 gives a border of 2 and a box at 1, 1
        // that is 62 wide. At size 16 the inset is 0.25, so the straight edges cover their pixels
        // partly.
        zt::addRoundRectPath(s.path, border / 2, border / 2, size - border, size - border, size / 8.0f);
        scenes.push_back(std::move(s));
    }
    {
        Scene s{"star_1024_evenodd", {}, 1024, 1024, true};
        for (int32_t i = 0; i < 5; ++i) {
            // Each step is 144 degrees from the top point (512, 2), which joins every second
            // corner of a pentagon. The edges cross, the middle is wound twice, and the even-odd
            // rule leaves it empty.
            const double angle = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
            zt::addPathElement(s.path, float(512 + 510 * std::cos(angle)), float(512 + 510 * std::sin(angle)),
                               i == 0 ? zt::pathMoveTo : zt::pathLineTo);
        }
        scenes.push_back(std::move(s));
    }
    for (float width : {1.5f, 4.0f}) {
        // Any width other than 1.5 gets the suffix 4, so a third width needs its own suffix to
        // keep the names unique.
        const std::string w = width == 1.5f ? "1_5" : "4";
        // A closed circle and an open wave of cubics across a 256-pixel picture.
        Scene circle{"stroke_circle_" + w, {}, 256, 256, false, width, true};
        addEllipse(circle.path, 128, 128, 100, 100, true);
        scenes.push_back(std::move(circle));
        Scene wave{"stroke_wave_" + w, {}, 256, 256, false, width, false};
        zt::addPathElement(wave.path, 8, 128, zt::pathMoveTo);
        for (int32_t i = 0; i < 4; ++i) {
            // Each cubic moves 60 to the right and returns to the middle line. The first has
            // controls (28, 20) and (48, 236) and ends at (68, 128); the fourth ends at x 248.
            const float x = 8 + 60.0f * i;
            zt::addPathElement(wave.path, x + 20, 20, zt::pathCubicTo);
            zt::addPathElement(wave.path, x + 40, 236, zt::pathCubicTo);
            zt::addPathElement(wave.path, x + 60, 128, zt::pathCubicTo);
        }
        scenes.push_back(std::move(wave));
    }
    return scenes;
}

// Built at the first call and kept until the program ends, so references to the scenes stay valid
// while the benchmarks run.
const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = makeScenes();
    return all;
}

// The rasterizer and its target are made once, outside the timing. A refused path ends the loop at
// once, since a skipped benchmark must not go on iterating.
void ours(benchmark::State& state, const Scene& scene) {
    zt::Ref<zt::Rasterizer> rasterizer = zt::Rasterizer::create();
    rasterizer->setPaintColor(paint);
    rasterizer->createTarget(scene.width, scene.height, 0xFFFFFFFF);
    for (auto _ : state) {
        const bool drawn = scene.strokeWidth > 0 ? rasterizer->strokePath(scene.path, scene.strokeWidth, scene.closed)
                                                 : rasterizer->fillPath(scene.path, scene.evenOdd);
        if (!drawn) {
            state.SkipWithError("path refused");
            break;
        }
    }
    // Reads the target while the rasterizer still has it, so this must come before the target is
    // detached.
    benchmark::DoNotOptimize(rasterizer->target()->row32(0));
    rasterizer->detachTarget();
}

// The path as Cairo's own, built once; quadratics as the cubics of the same curve.
cairo_path_t* cairoPath(cairo_t* cairo, const Path& path) {
    // The current point, needed because a quadratic element does not carry its own start.
    float cx = 0, cy = 0;
    for (int32_t i = 0; i < path.count; ++i) {
        const PathElement& e = path.elements[size_t(i)];
        if (e.command == zt::pathMoveTo) {
            cairo_move_to(cairo, e.x, e.y);
        } else if (e.command == zt::pathLineTo) {
            cairo_line_to(cairo, e.x, e.y);
        } else if (e.command == zt::pathQuadraticTo) {
            // A quadratic must be followed by its end point, and a cubic by its second control and
            // its end; the elements read ahead are then skipped.
            const PathElement& end = path.elements[size_t(i + 1)];
            // Each cubic control lies two thirds of the way from an end to the quadratic's
            // control. From (7.2, 15) with control (7.2, 19) to (11, 20.5) this gives about (7.2,
            // 17.67) and (8.47, 19.5).
            cairo_curve_to(cairo, cx + 2.0 / 3 * (e.x - cx), cy + 2.0 / 3 * (e.y - cy), end.x + 2.0 / 3 * (e.x - end.x),
                           end.y + 2.0 / 3 * (e.y - end.y), end.x, end.y);
            cx = end.x;
            cy = end.y;
            ++i;
            continue;
        } else if (e.command == zt::pathCubicTo) {
            const PathElement& c2 = path.elements[size_t(i + 1)];
            const PathElement& end = path.elements[size_t(i + 2)];
            cairo_curve_to(cairo, e.x, e.y, c2.x, c2.y, end.x, end.y);
            cx = end.x;
            cy = end.y;
            i += 2;
            continue;
        }
        cx = e.x;
        cy = e.y;
    }
    // The copy belongs to the caller. The context's own path is cleared afterwards, or the first
    // timed drawing would contain the figure twice.
    cairo_path_t* copy = cairo_copy_path(cairo);
    cairo_new_path(cairo);
    return copy;
}

void cairo(benchmark::State& state, const Scene& scene) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene.width, scene.height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    // The same channels as in the paint constant, written out again; change both together.
    cairo_set_source_rgb(cairo, 0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0);
    cairo_set_fill_rule(cairo, scene.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cairo, scene.strokeWidth);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_path_t* path = cairoPath(cairo, scene.path);
    for (auto _ : state) {
        // Filling and stroking clear the context's path, so it is appended anew each time and that
        // cost is part of the measurement.
        cairo_append_path(cairo, path);
        if (scene.strokeWidth > 0) {
            // The circle already ends where it began, but without closing, the stroke would have
            // two butt ends there and no join.
            if (scene.closed) cairo_close_path(cairo);
            cairo_stroke(cairo);
        } else {
            cairo_fill(cairo);
        }
    }
    // Cairo asks for a flush before the pixels of a surface are read directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_path_destroy(path);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv) {
    // Declared first, so the modules run before a scene is built and stop after the benchmarks
    // have finished.
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::drawingModules};
    std::vector<zt::bench::RatioReporter::Pair> pairs;
    for (const Scene& scene : scenes()) {
        benchmark::RegisterBenchmark(("ours/" + scene.name).c_str(), ours, scene)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("cairo/" + scene.name).c_str(), cairo, scene)->Unit(benchmark::kMicrosecond);
        // The reporter finds the times by these names, and a pair whose name does not match is
        // left out without a message.
        pairs.push_back({"ours/" + scene.name, "cairo/" + scene.name, scene.name});
    }
    return zt::bench::runWithRatios(argc, argv, pairs);
}

#include "drawing/transform/transformed_image_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/drawing/transform/transform_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::SeparateRowsPicture;

// Draws like the renderer but with every span on the border kernel: the reference that the
// classification of interior and fast spans must not change.
class BorderOnlyRenderer : public TransformedImageRenderer {
public:
    static Ref<BorderOnlyRenderer> create() { return Ref<BorderOnlyRenderer>::adopt(new BorderOnlyRenderer); }
    bool prepareKernels() override {
        const bool ready = TransformedImageRenderer::prepareKernels();
        interiorKernel_ = fastKernel_ = borderKernel_;
        return ready;
    }

private:
    BorderOnlyRenderer()
        : TransformedImageRenderer(8, 8) {}
};

struct Mapping {
    Vec2 origin;
    Vec2 axisU;
    Vec2 axisV;
};

// Scales, rotations, shears and mirrors of a source of size (sw, sh) around the middle of a
// target of size (tw, th). One in three is axis-aligned with quarter-pixel values, one in three a
// shear that keeps one axis exactly vertical or horizontal, so that corners land on band lines.
Mapping randomMapping(std::mt19937& random, int32_t sw, int32_t sh, int32_t tw, int32_t th) {
    std::uniform_real_distribution<float> unit(0, 1);
    const auto pick = [&](std::initializer_list<float> values) {
        return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
    };
    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
    const float mirror = unit(random) < 0.25f ? -1.0f : 1.0f;
    Vec2 u, v;
    if (kind == 0) {
        const float sx = 0.3f + 2.7f * unit(random), sy = 0.3f + 2.7f * unit(random);
        const float shear = unit(random) - 0.5f, angle = 2 * std::numbers::pi_v<float> * unit(random);
        const float c = std::cos(angle), s = std::sin(angle);
        // The rotation of (sx, 0) and (shear x sy, sy).
        u = {c * sx * mirror, s * sx * mirror};
        v = {c * shear * sy - s * sy, s * shear * sy + c * sy};
    } else if (kind == 1) {
        u = {pick({0.5f, 1, 1.5f, 2, 3}) * mirror, 0};
        v = {0, pick({0.5f, 1, 1.25f, 2})};
    } else {
        const float k = pick({-0.5f, -0.25f, 0.25f, 0.5f, 0.75f});
        const float s = pick({0.5f, 1, 2});
        if (unit(random) < 0.5f) {
            u = {s * mirror, k};
            v = {0, s};
        } else {
            u = {s * mirror, 0};
            v = {k, s};
        }
    }
    // The source's middle lands near the target's, moved by up to a quarter of the target.
    const float mx = 0.5f * (u.x * sw + v.x * sh), my = 0.5f * (u.y * sw + v.y * sh);
    float ox = 0.5f * tw - mx + (unit(random) - 0.5f) * 0.5f * tw;
    float oy = 0.5f * th - my + (unit(random) - 0.5f) * 0.5f * th;
    if (kind != 0) {
        ox = std::round(ox * 4) / 4;
        oy = std::round(oy * 4) / 4;
    }
    return {{ox, oy}, u, v};
}

Rect randomClip(std::mt19937& random, int32_t tw, int32_t th) {
    std::uniform_int_distribution<int32_t> x(0, tw), y(0, th);
    int32_t l = x(random), r = x(random), t = y(random), b = y(random);
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // Half of the clips are the whole target.
    if (std::uniform_int_distribution<int>(0, 1)(random)) return {0, 0, tw, th};
    return {l, t, r, b};
}

void draw(TransformedImageRenderer* renderer, RowImage* source, int32_t level, const Rect& clip, const Mapping& m,
          RowImage* target) {
    renderer->setSource(source, false);
    renderer->setOpacityLevel(level);
    renderer->prepare(clip, m.origin, m.axisU, m.axisV);
    renderer->render(target);
}

std::vector<uint8_t> pixelOf(const SeparateRowsPicture& picture, int32_t x, int32_t y) {
    const uint8_t* p = picture.pixel(x, y);
    return {p, p + picture.image()->bytesPerPixel()};
}

TEST(EdgeSpanInRows, KindsAndIntervalsAsTable) {
    struct Case {
        const char* what;
        Vec2 p0, p1;
        int32_t kind;
        SpanInterval interval;
    };
    const Case cases[] = {
        {"above the rows", {0, 0}, {5, 7}, 0, {}},
        {"below the rows", {0, 17}, {5, 20}, 0, {}},
        {"downward, cut to the rows", {0, 0}, {16, 16}, 1, {8, 16}},
        {"upward, cut to its own x range", {4, 12}, {0, 4}, 2, {2, 4}},
        {"touching the top row at its lower end", {0, 0}, {4, 8}, 1, {4, 4}},
        {"vertical inside", {3, 4}, {3, 20}, 1, {3, 3}},
        {"vertical ending on the top row", {3, 0}, {3, 8}, 0, {}},
        {"horizontal inside", {9, 10}, {1, 10}, 3, {1, 9}},
        {"horizontal on the bottom row", {1, 16}, {9, 16}, 0, {}},
    };
    for (const Case& c : cases) {
        SpanInterval interval{-1, -1};
        EXPECT_EQ(edgeSpanInRows(c.p0, c.p1, 8, 16, interval), c.kind) << c.what;
        if (c.kind == 0) continue;
        EXPECT_FLOAT_EQ(interval.lo, c.interval.lo) << c.what;
        EXPECT_FLOAT_EQ(interval.hi, c.interval.hi) << c.what;
    }
    SpanInterval interval;
    EXPECT_ASSERTION(edgeSpanInRows({0, 0}, {1, 1}, 8, 8, interval), "edge span");
}

TEST(TransformedImageRenderer, TwoByTwoScaledToFourByFourKeepsTheCornersAndBlendsBetween) {
    SeparateRowsPicture source(2, 2, bgr24Format);
    const uint8_t grey[4] = {0, 160, 80, 240};
    for (int i = 0; i < 4; ++i) std::fill_n(source.pixel(i % 2, i / 2), 3, grey[i]);
    SeparateRowsPicture target(4, 4, bgr24Format);
    target.fill({7, 7, 7});
    auto renderer = TransformedImageRenderer::create(8, 8);
    draw(renderer.get(), source.image(), 255, {0, 0, 4, 4}, {{0, 0}, {2, 0}, {0, 2}}, target.image());
    // Centres at source positions 0.25, 0.75, 1.25 and 1.75: the outer ones clamp to the edge
    // pixels, the inner ones weigh their neighbours 3 : 1.
    const int expected[4][4] = {{0, 40, 120, 160}, {20, 60, 140, 180}, {60, 100, 180, 220}, {80, 120, 200, 240}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelOf(target, x, y), std::vector<uint8_t>(3, static_cast<uint8_t>(expected[y][x])))
                << x << ", " << y;
}

TEST(TransformedImageRenderer, PixelsWhoseCentresMapOutsideStayUntouched) {
    SeparateRowsPicture source(4, 3, bgr24Format);
    source.fill({50, 60, 70});
    for (const float shift : {0.6f, -0.6f}) {
        SeparateRowsPicture target(6, 4, bgr24Format);
        target.fill({1, 2, 3});
        auto renderer = TransformedImageRenderer::create(8, 8);
        draw(renderer.get(), source.image(), 255, {0, 0, 6, 4}, {{shift, 0}, {1, 0}, {0, 1}}, target.image());
        // Shifted right, column 0's centre maps to -0.1; shifted left, column 3's maps to 4.1.
        const int32_t untouched = shift > 0 ? 0 : 3;
        const int32_t drawn = shift > 0 ? 4 : 2;
        for (int32_t y = 0; y < 3; ++y) {
            EXPECT_EQ(pixelOf(target, untouched, y), (std::vector<uint8_t>{1, 2, 3})) << shift;
            EXPECT_EQ(pixelOf(target, drawn, y), (std::vector<uint8_t>{50, 60, 70})) << shift;
        }
        EXPECT_EQ(pixelOf(target, 1, 3), (std::vector<uint8_t>{1, 2, 3})) << "the row below the picture";
    }
}

TEST(TransformedImageRenderer, SingularAndWildMappingsDrawNothing) {
    SeparateRowsPicture source(4, 4, bgr24Format);
    source.fill({9, 9, 9});
    SeparateRowsPicture target(16, 16, bgr24Format);
    target.fill({0, 0, 0});
    const std::vector<uint8_t> before = target.bytes();
    auto renderer = TransformedImageRenderer::create(8, 8);
    const Mapping mappings[] = {
        {{2.5f, 2.5f}, {2, 1}, {4, 2}},                                       // parallel axes
        {{2.5f, 2.5f}, {0, 0}, {0, 3}},     {{1e12f, 0}, {1, 0}, {0, 1}},     // far outside: the corners saturate
        {{-1e12f, -1e12f}, {1, 0}, {0, 1}}, {{0, 0}, {1e-6f, 0}, {0, 1e-6f}}, // a determinant inside the zero band
    };
    for (const Mapping& m : mappings) {
        // Twice: a singular mapping asked for again is not taken for a prepared one.
        for (int pass = 0; pass < 2; ++pass) {
            draw(renderer.get(), source.image(), 255, {0, 0, 16, 16}, m, target.image());
            EXPECT_FALSE(renderer->prepared());
            EXPECT_EQ(target.bytes(), before) << m.origin.x << " pass " << pass;
        }
    }
}

// Source rows alternate between A and B, so that a position at a column plus one half and a row
// plus one quarter samples 3/4 A + 1/4 B on even rows: (160, 80, 63) from A (200, 100, 0) and
// B (40, 20, 255). The target holds (100, 201, 50), whose differences to the sample are 60, -121
// and 13.
TEST(TransformedImageRenderer, KernelTableRowByRow) {
    struct Case {
        const char* what;
        PixelFormat* format;
        uint8_t alpha;
        int32_t level;
        std::vector<uint8_t> border, interior;
    };
    const std::vector<uint8_t> unchanged{100, 201, 50}, copied{160, 80, 63};
    const Case cases[] = {
        {"24-bit copy", bgr24Format, 255, 255, copied, copied},
        // 128 x -121 / 256 = -60.5: the border truncates it to -60, the interior floors it to -61.
        {"24-bit blend at 128", bgr24Format, 255, 128, {130, 141, 56}, {130, 140, 56}},
        {"24-bit at 0", bgr24Format, 255, 0, unchanged, unchanged},
        {"24-bit below 0", bgr24Format, 255, -5, unchanged, unchanged},
        {"32-bit, alpha 255", bgra32Format, 255, 255, copied, copied},
        {"32-bit, alpha 128", bgra32Format, 128, 255, {130, 140, 56}, {130, 140, 56}},
        {"32-bit, alpha 0", bgra32Format, 0, 255, unchanged, unchanged},
        {"32-bit, alpha 255 at 128", bgra32Format, 255, 128, {130, 140, 56}, {130, 140, 56}},
        // Weight (128 x 128) >> 8 = 64: differences 15, -30.25 (floored to -31) and 3.25.
        {"32-bit, alpha 128 at 128", bgra32Format, 128, 128, {115, 170, 53}, {115, 170, 53}},
        {"32-bit, alpha 0 at 128", bgra32Format, 0, 128, unchanged, unchanged},
        {"32-bit at 0", bgra32Format, 255, 0, unchanged, unchanged},
    };
    for (const Case& c : cases) {
        SeparateRowsPicture source(24, 24, c.format);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x) {
                const uint8_t a[4] = {200, 100, 0, c.alpha}, b[4] = {40, 20, 255, c.alpha};
                std::copy_n(y % 2 ? b : a, c.format->bytesPerPixel(), source.pixel(x, y));
            }
        SeparateRowsPicture target(24, 24, bgr24Format);
        target.fill({100, 201, 50});
        auto renderer = TransformedImageRenderer::create(8, 8);
        draw(renderer.get(), source.image(), c.level, {0, 0, 24, 24}, {{-0.5f, -0.25f}, {1, 0}, {0, 1}},
             target.image());
        if (c.level > 0) {
            // Pixel (8, 0) lies in the band of the picture's top edge, pixel (8, 8) in the
            // classified band below it.
            ASSERT_EQ(renderer->bands()[0].spans[1].spanClass, spanBorder) << c.what;
            ASSERT_NE(renderer->bands()[1].spans[1].spanClass, spanBorder) << c.what;
        }
        EXPECT_EQ(pixelOf(target, 8, 0), c.border) << c.what;
        EXPECT_EQ(pixelOf(target, 8, 8), c.interior) << c.what;
    }
}

// The classified result against the same drawing with every span on the border kernel, over
// random mappings, clips, levels and pictures.
TEST(TransformedImageRenderer, ClassificationIsOnlyAnOptimisation) {
    std::mt19937 random(26);
    // Spans drawn by the interior or fast kernels, for 24- and 32-bit sources.
    int32_t classifiedSpans[2] = {0, 0};
    for (int i = 0; i < 300; ++i) {
        PixelFormat* format = i % 2 ? bgra32Format : bgr24Format;
        const int32_t sw = std::uniform_int_distribution<int32_t>(1, 40)(random);
        const int32_t sh = std::uniform_int_distribution<int32_t>(1, 40)(random);
        SeparateRowsPicture source(sw, sh, format);
        source.fillRandom(random);
        const int32_t level = i % 3 == 0 ? 255 : std::uniform_int_distribution<int32_t>(1, 254)(random);
        const Mapping m = randomMapping(random, sw, sh, 96, 80);
        const Rect clip = randomClip(random, 96, 80);
        SeparateRowsPicture classified(96, 80, bgr24Format), bordered(96, 80, bgr24Format);
        classified.fillRandom(random);
        bordered.copyFrom(classified);

        auto renderer = TransformedImageRenderer::create(8, 8);
        draw(renderer.get(), source.image(), level, clip, m, classified.image());
        for (int32_t b = 0; b < renderer->bandCount(); ++b)
            for (int32_t k = 0; k < renderer->bands()[b].cellCount; ++k)
                classifiedSpans[i % 2] += renderer->bands()[b].spans[k].spanClass != spanBorder;
        draw(BorderOnlyRenderer::create().get(), source.image(), level, clip, m, bordered.image());

        const std::vector<uint8_t> got = classified.bytes(), want = bordered.bytes();
        // The 24-bit border kernel truncates its blend toward zero where the others floor.
        const int tolerance = format == bgr24Format && level < 255 ? 1 : 0;
        int worst = 0;
        for (std::size_t j = 0; j < got.size(); ++j) worst = std::max(worst, std::abs(got[j] - want[j]));
        EXPECT_LE(worst, tolerance) << "case " << i << " level " << level;
    }
    EXPECT_GT(classifiedSpans[0], 200);
    EXPECT_GT(classifiedSpans[1], 200);
}

// Every drawn pixel against bilinear sampling in double precision on the same convention (pixel
// centres at integer + 1/2), pixels outside the picture or the clip untouched.
TEST(TransformedImageRenderer, MatchesADoublePrecisionBilinearReference) {
    std::mt19937 random(126);
    int32_t compared = 0;
    for (int i = 0; i < 120; ++i) {
        const int32_t sw = std::uniform_int_distribution<int32_t>(1, 40)(random);
        const int32_t sh = std::uniform_int_distribution<int32_t>(1, 40)(random);
        SeparateRowsPicture source(sw, sh, bgr24Format);
        source.fillRandom(random);
        const Mapping m = randomMapping(random, sw, sh, 96, 80);
        const Rect clip = randomClip(random, 96, 80);
        SeparateRowsPicture target(96, 80, bgr24Format), before(96, 80, bgr24Format);
        target.fillRandom(random);
        before.copyFrom(target);
        draw(TransformedImageRenderer::create(8, 8).get(), source.image(), 255, clip, m, target.image());

        const double ux = m.axisU.x, uy = m.axisU.y, vx = m.axisV.x, vy = m.axisV.y;
        const double det = ux * vy - vx * uy;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 96; ++x) {
                const std::vector<uint8_t> got = pixelOf(target, x, y), old = pixelOf(before, x, y);
                const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const double dx = x + 0.5 - m.origin.x, dy = y + 0.5 - m.origin.y;
                const double u = (dx * vy - dy * vx) / det, v = (dy * ux - dx * uy) / det;
                // Centres within a hair of the picture's edge may fall either way in single precision.
                const auto nearEdge = [](double p, int32_t n) { return std::abs(p) < 1e-3 || std::abs(p - n) < 1e-3; };
                if (nearEdge(u, sw) || nearEdge(v, sh)) continue;
                if (!inClip || u < 0 || u >= sw || v < 0 || v >= sh) {
                    EXPECT_EQ(got, old) << "case " << i << " at " << x << ", " << y;
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    const double value = test::referenceBilinear(source, u - 0.5, v - 0.5, c);
                    EXPECT_LE(std::abs(got[c] - std::lround(value)), 1)
                        << "case " << i << " at " << x << ", " << y << " channel " << c << ": " << value;
                }
                ++compared;
            }
    }
    EXPECT_GT(compared, 50000);
}

// Targets exactly as large as the clip's right and bottom, rows allocated one by one: a span
// that left the clip would write past a row or into a row that does not exist.
TEST(TransformedImageRenderer, SpansStayInsideTheClipAndTheTarget) {
    std::mt19937 random(3126);
    for (int i = 0; i < 200; ++i) {
        const int32_t sw = std::uniform_int_distribution<int32_t>(1, 30)(random);
        const int32_t sh = std::uniform_int_distribution<int32_t>(1, 30)(random);
        SeparateRowsPicture source(sw, sh, i % 2 ? bgra32Format : bgr24Format);
        source.fillRandom(random);
        Mapping m = randomMapping(random, sw, sh, 64, 48);
        // Some mappings far larger than the target.
        if (i % 5 == 0) {
            m.axisU = scaleVec2(m.axisU, 40);
            m.axisV = scaleVec2(m.axisV, 40);
        }
        Rect clip = randomClip(random, 64, 48);
        if (clip.isEmpty()) clip = {3, 5, 40, 30};
        SeparateRowsPicture target(clip.right, clip.bottom, bgr24Format);
        target.fill({0, 0, 0});
        auto renderer = TransformedImageRenderer::create(8, 8);
        draw(renderer.get(), source.image(), 255, clip, m, target.image());
        if (!renderer->prepared()) continue;
        const Rect& narrowed = renderer->clip();
        EXPECT_TRUE(narrowed.left >= clip.left && narrowed.top >= clip.top && narrowed.right <= clip.right &&
                    narrowed.bottom <= clip.bottom)
            << "case " << i;
        for (int32_t b = 0; b < renderer->bandCount(); ++b) {
            const Band& band = renderer->bands()[b];
            for (int32_t k = 0; k < band.cellCount; ++k) {
                const Span& s = band.spans[k];
                if (s.x1 <= s.x0 || s.y1 <= s.y0) continue;
                EXPECT_TRUE(s.x0 >= narrowed.left && s.x1 <= narrowed.right && s.y0 >= narrowed.top &&
                            s.y1 <= narrowed.bottom)
                    << "case " << i << " band " << b << " cell " << k;
            }
        }
        // Nothing was drawn above or left of the clip.
        for (int32_t y = 0; y < clip.bottom; ++y)
            for (int32_t x = 0; x < clip.right; ++x) {
                if (x >= clip.left && y >= clip.top) continue;
                ASSERT_EQ(pixelOf(target, x, y), (std::vector<uint8_t>{0, 0, 0})) << "case " << i;
            }
    }
}

TEST(TransformedImageRenderer, AnUnchangedMappingReusesTheBasis) {
    SeparateRowsPicture source(10, 10, bgr24Format);
    std::mt19937 random(5);
    source.fillRandom(random);
    const Mapping m{{3.25f, 1.5f}, {1.5f, 0.5f}, {-0.5f, 1.5f}};
    auto renderer = TransformedImageRenderer::create(8, 8);
    renderer->setSource(source.image(), false);
    renderer->prepare({0, 0, 32, 32}, m.origin, m.axisU, m.axisV);
    const int32_t revision = renderer->basisRevision();
    const FixedVec2 stepX = renderer->stepX(), stepY = renderer->stepY();
    // 1.5 / 2.5 and -0.5 / 2.5 of a source pixel per target pixel to the right.
    EXPECT_EQ(stepX.x, floatToFixed(0.6f));
    EXPECT_EQ(stepX.y, floatToFixed(-0.2f));

    // Another clip and opacity rebuild the spans without a new basis, and draw what a fresh
    // renderer draws.
    renderer->setOpacityLevel(100);
    renderer->prepare({4, 4, 20, 24}, m.origin, m.axisU, m.axisV);
    EXPECT_EQ(renderer->basisRevision(), revision);
    EXPECT_EQ(renderer->stepX().x, stepX.x);
    EXPECT_EQ(renderer->stepY().y, stepY.y);
    SeparateRowsPicture reused(32, 32, bgr24Format), fresh(32, 32, bgr24Format);
    reused.fill({10, 20, 30});
    fresh.fill({10, 20, 30});
    renderer->render(reused.image());
    draw(TransformedImageRenderer::create(8, 8).get(), source.image(), 100, {4, 4, 20, 24}, m, fresh.image());
    EXPECT_EQ(reused.bytes(), fresh.bytes());

    renderer->prepare({0, 0, 32, 32}, m.origin, m.axisU, {-0.5f, 1.25f});
    EXPECT_EQ(renderer->basisRevision(), revision + 1);
}

// A vertical shear puts the lowest corner of the interior region exactly on a band line, where
// the band below meets only the region's upward edge: that band keeps its border spans.
TEST(TransformedImageRenderer, ABandMeetingOneSideOfTheRegionStaysBorder) {
    SeparateRowsPicture source(10, 10, bgr24Format);
    std::mt19937 random(11);
    source.fillRandom(random);
    const Mapping m{{0, 1.75f}, {1, 0.5f}, {0, 1}};
    SeparateRowsPicture classified(16, 24, bgr24Format), bordered(16, 24, bgr24Format);
    auto renderer = TransformedImageRenderer::create(8, 8);
    draw(renderer.get(), source.image(), 255, {0, 0, 16, 24}, m, classified.image());
    ASSERT_EQ(renderer->bandCount(), 3);
    for (int32_t k = 0; k < renderer->bands()[2].cellCount; ++k)
        EXPECT_EQ(renderer->bands()[2].spans[k].spanClass, spanBorder);
    draw(BorderOnlyRenderer::create().get(), source.image(), 255, {0, 0, 16, 24}, m, bordered.image());
    EXPECT_EQ(classified.bytes(), bordered.bytes());
}

TEST(TransformedImageRenderer, SourceContract) {
    auto renderer = TransformedImageRenderer::create(8, 8);
    EXPECT_FALSE(renderer->prepareKernels());
    SeparateRowsPicture grey(4, 4, grey8Format);
    EXPECT_ASSERTION(renderer->setSource(grey.image(), false), "format");
    SeparateRowsPicture wide(maxTransformedSourceSide + 1, 1, bgr24Format);
    EXPECT_ASSERTION(renderer->setSource(wide.image(), false), "32768 x 1");
    SeparateRowsPicture widest(maxTransformedSourceSide, 1, bgr24Format);
    EXPECT_TRUE(renderer->setSource(widest.image(), false));

    // An owned source lives as long as the renderer needs it.
    SeparateRowsPicture pixels(2, 2, bgr24Format);
    Ref<RowImage> owned = RowImage::create({2, 2}, bgr24Format, {pixels.pixel(0, 0), pixels.pixel(0, 1)}, 0);
    EXPECT_TRUE(renderer->setSource(owned.get(), true));
    EXPECT_EQ(owned->referenceCount(), 2);
    EXPECT_TRUE(renderer->setSource(widest.image(), false));
    EXPECT_EQ(owned->referenceCount(), 1);

    SeparateRowsPicture target(8, 8, bgr24Format);
    renderer->prepare({0, 0, 8, 8}, {0, 0}, {1, 0}, {0, 1});
    EXPECT_ASSERTION(renderer->prepare({-1, 0, 8, 8}, {0, 0}, {1, 0}, {0, 1}), "clip");
    renderer->prepare({0, 0, 8, 8}, {0, 0}, {1, 0}, {0, 1});
    SeparateRowsPicture small(4, 8, bgr24Format);
    EXPECT_ASSERTION(renderer->render(small.image()), "smaller than the clip");
    SeparateRowsPicture deep(8, 8, bgra32Format);
    EXPECT_ASSERTION(renderer->render(deep.image()), "24-bit");
}

} // namespace
} // namespace zt

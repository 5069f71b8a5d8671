/*
 * Checks the outlines that GetGlyphOutlineW writes, both as raw records and as shapes. outlineOf
 * asks for the size and then fetches the bytes, readOutline parses them into polygons while
 * checking their layout, and curvesOf turns the polygons into separate curves that can be
 * evaluated. Box glyphs are compared point by point, since their corners are whole pixels; the
 * sans glyphs are sampled along their curves, which lets the quadratic and cubic forms be compared
 * with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/gdi/fonts.h"
#include "tests/host/gdi/fonts/font_fixture.h"

namespace host {
namespace {

using zt::test::boxFace;
using zt::test::sansFace;

// Glyph indices within the box font, meaningful only together with GGO_GLYPH_INDEX; without that
// flag the same argument is taken as a character.
enum : UINT { boxSpace = 1, boxH = 2, boxR = 4 };

// FIXED stores its fraction first, so {0, 1} is 1.0 and {0, -1} is -1.0.
constexpr MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
constexpr MAT2 flipped{{0, 1}, {0, 0}, {0, 0}, {0, -1}};

double toDouble(FIXED f) {
    // The fraction is unsigned and always adds upwards: -1.5 is stored as value -2 and fract
    // 32768, and -2 + 0.5 gives -1.5 again.
    return f.value + f.fract / 65536.0;
}

struct Point {
    double x, y;
    // Exact comparison, fit for the whole-pixel corners of the box font; the curved glyphs are
    // compared with a tolerance instead.
    bool operator==(const Point&) const = default;
};

struct Record {
    WORD type;
    std::vector<Point> points;
};

struct Polygon {
    // Comes from the polygon header and is not repeated in the records, so the first record
    // continues from here.
    Point start;
    std::vector<Record> records;
};

// The buffer read back record by record, checking that it is laid out as the call promises.
std::vector<Polygon> readOutline(const std::vector<uint8_t>& bytes) {
    std::vector<Polygon> polygons;
    auto point = [&](std::size_t at) {
        POINTFX p;
        // Copied rather than cast, as the byte buffer promises no alignment for the structures
        // inside it.
        std::memcpy(&p, bytes.data() + at, sizeof p);
        return Point{toDouble(p.x), toDouble(p.y)};
    };
    for (std::size_t at = 0; at < bytes.size();) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, bytes.data() + at, sizeof header);
        EXPECT_EQ(header.dwType, TT_POLYGON_TYPE);
        EXPECT_GE(header.cb, sizeof header);
        EXPECT_LE(at + header.cb, bytes.size());
        // The expectations above only report, so the loop has to end here: a cb of 0 would never
        // advance, and one too large would read past the buffer.
        if (header.cb < sizeof header || at + header.cb > bytes.size()) break;
        // The start point follows the two 4-byte fields cb and dwType, hence offset 8 in the
        // 16-byte header.
        Polygon polygon{point(at + 8), {}};
        for (std::size_t r = at + sizeof header; r < at + header.cb;) {
            WORD type, cpfx;
            std::memcpy(&type, bytes.data() + r, 2);
            std::memcpy(&cpfx, bytes.data() + r + 2, 2);
            Record record{type, {}};
            for (WORD i = 0; i < cpfx; ++i) record.points.push_back(point(r + 4 + i * 8u));
            polygon.records.push_back(std::move(record));
            // Two WORDs, then 8 bytes for each point. A line record of three points takes 4 + 24 =
            // 28 bytes, which with the header makes the 44 bytes of a box glyph.
            r += 4 + cpfx * 8u;
            EXPECT_LE(r, at + header.cb);
        }
        polygons.push_back(std::move(polygon));
        at += header.cb;
    }
    return polygons;
}

struct Outline {
    DWORD answer = 0;
    GLYPHMETRICS metrics{};
    std::vector<uint8_t> bytes;
};

Outline outlineOf(HDC dc, UINT glyph, UINT format, const MAT2& matrix = flipped) {
    Outline o;
    const DWORD size = GetGlyphOutlineW(dc, glyph, format, &o.metrics, 0, nullptr, &matrix);
    // Must be caught before the resize, because GDI_ERROR as a DWORD is the largest 32-bit value
    // and would be taken for a size.
    if (size == static_cast<DWORD>(GDI_ERROR)) {
        o.answer = size;
        return o;
    }
    o.bytes.resize(size);
    o.answer = GetGlyphOutlineW(dc, glyph, format, &o.metrics, size, o.bytes.data(), &matrix);
    return o;
}

TEST(GlyphOutline, BoxGlyphIsItsRectangleInBothFormats) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    for (UINT format : {GGO_NATIVE, GGO_BEZIER}) {
        SCOPED_TRACE(format);
        // H's ink is x 1..9 and y 0..14: with y flipped it runs upwards to -14; the closing line
        // back to the start is implied.
        const Outline o = outlineOf(screen.dc, boxH, format | GGO_GLYPH_INDEX | GGO_UNHINTED);
        ASSERT_EQ(o.answer, 16u + 4 + 3 * 8);
        ASSERT_EQ(o.bytes.size(), o.answer);
        const std::vector<Polygon> polygons = readOutline(o.bytes);
        ASSERT_EQ(polygons.size(), 1u);
        EXPECT_EQ(polygons[0].start, (Point{1, 0}));
        ASSERT_EQ(polygons[0].records.size(), 1u);
        EXPECT_EQ(polygons[0].records[0].type, TT_PRIM_LINE);
        EXPECT_EQ(polygons[0].records[0].points, (std::vector<Point>{{1, -14}, {9, -14}, {9, 0}}));
        EXPECT_EQ(o.metrics.gmBlackBoxX, 8u);
        EXPECT_EQ(o.metrics.gmBlackBoxY, 14u);
        // The origin is the upper left corner of the ink box. Flipped ink lies between -14 and 0,
        // so its top is 0; unflipped it is 14.
        EXPECT_EQ(o.metrics.gmptGlyphOrigin.x, 1);
        EXPECT_EQ(o.metrics.gmptGlyphOrigin.y, 0);
        EXPECT_EQ(o.metrics.gmCellIncX, 10);
        EXPECT_EQ(o.metrics.gmCellIncY, 0);
    }
    // Unflipped, the ink box's top is 14 above the pen; the character finds the same glyph.
    const Outline byIndex = outlineOf(screen.dc, boxH, GGO_NATIVE | GGO_GLYPH_INDEX, identity);
    const Outline byCharacter = outlineOf(screen.dc, u'H', GGO_NATIVE, identity);
    // Equal bytes show that the index and the character lead to the same outline.
    EXPECT_EQ(byIndex.bytes, byCharacter.bytes);
    EXPECT_EQ(byIndex.metrics.gmptGlyphOrigin.y, 14);
    EXPECT_EQ(readOutline(byIndex.bytes)[0].records[0].points, (std::vector<Point>{{1, 14}, {9, 14}, {9, 0}}));
}

TEST(GlyphOutline, GlyphIndicesAreThoseOfCharacterPlacement) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    char16_t glyph = 0;
    GCP_RESULTSW results{};
    results.lStructSize = sizeof results;
    results.lpGlyphs = &glyph;
    results.nGlyphs = 1;
    ASSERT_NE(GetCharacterPlacementW(screen.dc, u"R", 1, 0, &results, GCP_GLYPHSHAPE), 0u);
    // The index from character placement is usable here directly: it yields the same bytes as the
    // character itself.
    EXPECT_EQ(outlineOf(screen.dc, glyph, GGO_BEZIER | GGO_GLYPH_INDEX).bytes,
              outlineOf(screen.dc, u'R', GGO_BEZIER).bytes);
    EXPECT_EQ(glyph, boxR);
}

TEST(GlyphOutline, SyntheticBoldWidensTheOutline) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm, FW_BOLD));
    const Outline o = outlineOf(screen.dc, boxH, GGO_NATIVE | GGO_GLYPH_INDEX);
    const std::vector<Polygon> polygons = readOutline(o.bytes);
    ASSERT_EQ(polygons.size(), 1u);
    // A pixel wider at 20 pixels per em, growing to the right.
    EXPECT_EQ(polygons[0].start, (Point{1, 0}));
    // Only the right edge moves, from 9 to 10, and the advance grows with it from 10 to 11.
    EXPECT_EQ(polygons[0].records[0].points, (std::vector<Point>{{1, -14}, {10, -14}, {10, 0}}));
    EXPECT_EQ(o.metrics.gmCellIncX, 11);
}

TEST(GlyphOutline, SizeQueryAndFailures) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(boxFace, boxEm));
    GLYPHMETRICS gm{};
    // A glyph without contours needs no bytes and reports a 1 x 1 box at the pen.
    EXPECT_EQ(GetGlyphOutlineW(screen.dc, boxSpace, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &flipped), 0u);
    EXPECT_EQ(gm.gmBlackBoxX, 1u);
    EXPECT_EQ(gm.gmBlackBoxY, 1u);
    EXPECT_EQ(gm.gmCellIncX, 5);
    const DWORD needed = GetGlyphOutlineW(screen.dc, boxH, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &flipped);
    ASSERT_EQ(needed, 44u);
    // The fill pattern makes a partial write visible: one byte too few must fail and leave the
    // buffer exactly as it was.
    std::vector<uint8_t> buffer(needed, 0xEE);
    const auto error = static_cast<DWORD>(GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(screen.dc, boxH, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, needed - 1, buffer.data(), &flipped),
              error);
    EXPECT_EQ(buffer, std::vector<uint8_t>(needed, 0xEE));
    // From here on one argument at a time is unacceptable: the format, the matrix, the metrics,
    // the glyph index and the context. Each answers the error even though only the size is asked
    // for.
    EXPECT_EQ(GetGlyphOutlineW(screen.dc, boxH, GGO_BITMAP | GGO_GLYPH_INDEX, &gm, 0, nullptr, &flipped), error);
    EXPECT_EQ(GetGlyphOutlineW(screen.dc, boxH, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, nullptr), error);
    EXPECT_EQ(GetGlyphOutlineW(screen.dc, boxH, GGO_NATIVE | GGO_GLYPH_INDEX, nullptr, 0, nullptr, &flipped), error);
    EXPECT_EQ(GetGlyphOutlineW(screen.dc, 60000, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &flipped), error);
    EXPECT_EQ(GetGlyphOutlineW(0, boxH, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &flipped), error);
}

// A contour as curves from one point to the next: each evaluated at a parameter in 0..1.
struct Curve {
    // The count tells the degree: two points are a line, three a quadratic and four a cubic curve.
    std::vector<Point> points; // from, controls..., to

    Point at(double t) const {
        std::vector<Point> p = points;
        // De Casteljau's scheme: each round replaces neighbours by the point at t between them
        // until one is left. For x values 0, 2, 4 and t = 0.5 the rounds give 1, 3 and then 2.
        for (std::size_t n = p.size() - 1; n > 0; --n)
            for (std::size_t i = 0; i < n; ++i)
                p[i] = {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
        return p[0];
    }
};

std::vector<Curve> curvesOf(const std::vector<Polygon>& polygons) {
    std::vector<Curve> curves;
    for (const Polygon& polygon : polygons) {
        Point pen = polygon.start;
        auto add = [&](std::vector<Point> points) {
            // Records leave out the point where the pen already is, so it is put in front. The pen
            // then moves to the curve's end, which has to be read before the vector is moved away.
            points.insert(points.begin(), pen);
            pen = points.back();
            curves.push_back({std::move(points)});
        };
        for (const Record& r : polygon.records) {
            const std::vector<Point>& p = r.points;
            if (r.type == TT_PRIM_LINE) {
                for (const Point& q : p) add({q});
            } else if (r.type == TT_PRIM_QSPLINE) {
                // All points but the last are controls, and between two controls the curve passes
                // through their midpoint. Three points thus make two curves: controls at x 0 and 4
                // meet at 2, and the second curve ends at the last point.
                for (std::size_t i = 0; i + 1 < p.size(); ++i)
                    add({p[i],
                         i + 2 == p.size() ? p[i + 1] : Point{(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2}});
            } else {
                // Cubic points come in threes, two controls and an end point.
                for (std::size_t i = 0; i + 2 < p.size(); i += 3) add({p[i], p[i + 1], p[i + 2]});
            }
        }
        // Adds the implied closing line, but only where a gap is left, so a contour that already
        // returns to its start gains no curve of zero length.
        if (!(pen == polygon.start)) add({polygon.start});
    }
    return curves;
}

TEST(GlyphOutline, NativeAndBezierFormsTraceTheSameCurves) {
    ScreenContext screen;
    SelectedFont font(screen.dc, logFont(sansFace, -37));
    for (char16_t c : {u'O', u'S', u'g', u'@'}) {
        SCOPED_TRACE(static_cast<int>(c));
        const Outline native = outlineOf(screen.dc, c, GGO_NATIVE);
        const Outline bezier = outlineOf(screen.dc, c, GGO_BEZIER);
        const std::vector<Curve> a = curvesOf(readOutline(native.bytes));
        const std::vector<Curve> b = curvesOf(readOutline(bezier.bytes));
        ASSERT_GT(a.size(), 4u);
        // Each native curve must have one Bezier counterpart, since the loop below pairs them by
        // position.
        ASSERT_EQ(a.size(), b.size());
        bool curved = false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Three points occur only for quadratic curves, so this proves that the glyph compared
            // more than straight lines.
            curved = curved || a[i].points.size() == 3;
            for (int k = 0; k <= 8; ++k) {
                // A quadratic curve rewritten as a cubic keeps its parameter, so points at the
                // same t can be compared. Nine samples cover both ends and seven places between.
                const Point p = a[i].at(k / 8.0), q = b[i].at(k / 8.0);
                ASSERT_LE(std::hypot(p.x - q.x, p.y - q.y), 1.0 / 64) << "curve " << i << " at " << k;
            }
        }
        EXPECT_TRUE(curved);
        EXPECT_EQ(native.metrics.gmBlackBoxX, bezier.metrics.gmBlackBoxX);
        EXPECT_EQ(native.metrics.gmptGlyphOrigin.y, bezier.metrics.gmptGlyphOrigin.y);
    }
}

} // namespace
} // namespace host

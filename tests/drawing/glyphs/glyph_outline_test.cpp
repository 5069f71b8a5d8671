/*
 * Builds glyph outline buffers byte by byte and checks the path that convertGlyphOutline makes of
 * them, the failures on inconsistent layouts, the 16.16 arithmetic and the fitting of a path to
 * its box. OutlineBytes has an order to keep: polygon() opens a header, curve() appends records to
 * it, and end() writes the header's length, which stays 0 until then. converted() runs the
 * conversion over the finished bytes and returns the elements for comparison.
 */
#include "drawing/glyphs/glyph_outline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/core/assert.h"
#include "tests/drawing/geometry/path_elements.h"

namespace zt {
namespace {

using test::Element;
using test::elementsOf;

constexpr PathCommand M = pathMoveTo, L = pathLineTo, Q = pathQuadraticTo, C = pathCubicTo;

// Outline buffers laid out as GDI writes them: a polygon header (cb, type 24, start) then curve
// records (type, point count, points), every point in 16.16.
struct OutlineBytes {
    std::vector<uint8_t> bytes;
    std::size_t polygonStart = 0;

    template <typename T> void put(T v) {
        const auto at = bytes.size();
        bytes.resize(at + sizeof v);
        std::memcpy(bytes.data() + at, &v, sizeof v);
    }
    void point(double x, double y) {
        // The low half of the little-endian word is the fraction: -0.5 becomes 0xFFFF8000,
        // fraction 0x8000 and value -1.
        for (double v : {x, y}) put(static_cast<int32_t>(v * 65536)); // fract, then value
    }
    // cb is patched by end() unless given.
    OutlineBytes& polygon(double x, double y, uint32_t type = 24) {
        polygonStart = bytes.size();
        put<uint32_t>(0);
        put(type);
        point(x, y);
        return *this;
    }
    OutlineBytes& curve(uint16_t type, std::vector<std::pair<double, double>> points, int extraCount = 0) {
        put(type);
        put(static_cast<uint16_t>(points.size() + extraCount));
        for (auto [x, y] : points) point(x, y);
        return *this;
    }
    // cbChange is added to the true length, counted from the header to the end of the bytes so
    // far; whatever is put after end() lies outside the polygon.
    OutlineBytes& end(int64_t cbChange = 0) {
        const auto cb = static_cast<uint32_t>(static_cast<int64_t>(bytes.size() - polygonStart) + cbChange);
        std::memcpy(bytes.data() + polygonStart, &cb, 4);
        return *this;
    }
};

std::vector<Element> converted(const OutlineBytes& o) {
    Path path;
    addPathElement(path, 99, 99, L); // emptied first
    convertGlyphOutline(path, o.bytes.data(), static_cast<int32_t>(o.bytes.size()));
    return elementsOf(path);
}

TEST(ConvertGlyphOutline, RecordsBecomePathSegments) {
    struct Case {
        const char* name;
        OutlineBytes bytes;
        std::vector<Element> elements;
    };
    // Cubic points are used in threes, so four leave one over and five leave two; those are
    // dropped and reading goes on at the next record, as the line to (7, 7) shows. A record of
    // unknown type is passed over whole.
    const Case cases[] = {
        {"lines", OutlineBytes().polygon(1, 2).curve(1, {{3, 4}, {5, 6}}).end(), {{1, 2, M}, {3, 4, L}, {5, 6, L}}},
        // The implied on-curve point between two controls is their midpoint.
        {"quadratic of three points",
         OutlineBytes().polygon(0, 0).curve(2, {{2, 0}, {4, 2}, {6, 0}}).end(),
         {{0, 0, M}, {2, 0, Q}, {3, 1, Q}, {4, 2, Q}, {6, 0, Q}}},
        {"cubic of six points",
         OutlineBytes().polygon(0, 0).curve(3, {{1, 1}, {2, 1}, {3, 0}, {4, -1}, {5, -1}, {6, 0}}).end(),
         {{0, 0, M}, {1, 1, C}, {2, 1, C}, {3, 0, C}, {4, -1, C}, {5, -1, C}, {6, 0, C}}},
        {"cubic remainder of one",
         OutlineBytes().polygon(0, 0).curve(3, {{1, 1}, {2, 1}, {3, 0}, {4, 4}}).end(),
         {{0, 0, M}, {1, 1, C}, {2, 1, C}, {3, 0, C}}},
        {"cubic remainder of two",
         OutlineBytes().polygon(0, 0).curve(3, {{1, 1}, {2, 1}, {3, 0}, {4, 4}, {5, 5}}).curve(1, {{7, 7}}).end(),
         {{0, 0, M}, {1, 1, C}, {2, 1, C}, {3, 0, C}, {7, 7, L}}},
        {"unknown record type",
         OutlineBytes().polygon(0, 0).curve(7, {{1, 1}, {2, 2}}).curve(1, {{3, 3}}).end(),
         {{0, 0, M}, {3, 3, L}}},
        {"two polygons",
         OutlineBytes().polygon(0, 0).curve(1, {{1, 0}}).end().polygon(5, 5).curve(1, {{6, 5}, {6, 6}}).end(),
         {{0, 0, M}, {1, 0, L}, {5, 5, M}, {6, 5, L}, {6, 6, L}}},
        {"fractions and negatives",
         OutlineBytes().polygon(-0.5, 1.25).curve(1, {{-3.75, 0.015625}}).end(),
         {{-0.5f, 1.25f, M}, {-3.75f, 0.015625f, L}}},
        // Fewer bytes than a header after the last polygon, or than a record in it, are not read.
        {"short tails",
         [] {
             OutlineBytes o;
             // The 8 zero bytes put before end() count in cb, 16 + 12 + 8 = 36, yet a record with
             // one point takes 12. The 8 after it follow the polygon, where a header takes 16.
             o.polygon(1, 1).curve(1, {{2, 2}});
             o.put<uint32_t>(0); // 8 bytes: less than a record
             o.put<uint32_t>(0);
             o.end();
             o.put<uint64_t>(0); // less than a polygon header
             return o;
         }(),
         {{1, 1, M}, {2, 2, L}}},
        {"nothing", OutlineBytes(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.bytes), c.elements);
    }
    Path path;
    addPathElement(path, 1, 1, M);
    convertGlyphOutline(path, nullptr, -4);
    EXPECT_EQ(path.count, 0);
}

TEST(ConvertGlyphOutline, BrokenLayoutAsserts) {
    struct Case {
        const char* name;
        OutlineBytes bytes;
    };
    // A header of 16 bytes and a record of 4 + 8 make 28. Less 20 that is 8, shorter than the
    // header; plus 8 it is 36, past the buffer. An extra point makes the record claim 20 bytes
    // where 12 are left.
    const Case cases[] = {
        {"cb 0", OutlineBytes().polygon(0, 0).curve(1, {{1, 1}}).end(-44)},
        {"cb below the header", OutlineBytes().polygon(0, 0).curve(1, {{1, 1}}).end(-20)},
        {"cb past the end", OutlineBytes().polygon(0, 0).curve(1, {{1, 1}}).end(8)},
        {"cpfx past the polygon", OutlineBytes().polygon(0, 0).curve(1, {{1, 1}}, 1).end()},
        {"polygon type", OutlineBytes().polygon(0, 0, 25).curve(1, {{1, 1}}).end()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(converted(c.bytes), AssertionFailure);
    }
}

TEST(PointFxToVec2, FractionIsUnsignedBelowTheSignedValue) {
    // -1 + 0x8000 / 65536 is -0.5; a fraction that took the sign of the value would give -1.5.
    EXPECT_EQ(pointFxToVec2({{0x8000, -1}, {0x4000, 2}}).x, -0.5f);
    EXPECT_EQ(pointFxToVec2({{0x8000, -1}, {0x4000, 2}}).y, 2.25f);
}

TEST(FitGlyphPath, MovesToTheAWidthAndSqueezesToTheBox) {
    struct Case {
        const char* name;
        int32_t a, b;
        std::vector<Element> before, after;
    };
    // Beyond a small tolerance, a path starting left of a is moved to it, and one wider than b is
    // scaled about its left edge: with a 1 and b 4 the width 8 is halved, so x 5 becomes 1 + 4 / 2
    // = 3. Nothing is stretched or moved left, and y stays.
    const Case cases[] = {
        {"inside its box", 0, 10, {{1, 0, M}, {9, 5, L}}, {{1, 0, M}, {9, 5, L}}},
        {"moved right", 3, 10, {{1, 0, M}, {9, 5, L}}, {{3, 0, M}, {11, 5, L}}},
        {"squeezed", 1, 4, {{1, 0, M}, {9, 5, L}, {5, 5, L}}, {{1, 0, M}, {5, 5, L}, {3, 5, L}}},
        {"moved and squeezed", 2, 4, {{0, 0, M}, {8, 5, L}}, {{2, 0, M}, {6, 5, L}}},
        {"within the tolerance", 0, 8, {{-0.01f, 0, M}, {8.01f, 5, L}}, {{-0.01f, 0, M}, {8.01f, 5, L}}},
        {"no width", 3, 0, {{1, 0, M}, {1, 5, L}}, {{1, 0, M}, {1, 5, L}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path;
        for (const Element& e : c.before) addPathElement(path, e.x, e.y, e.command);
        fitGlyphPath(path, c.a, c.b);
        EXPECT_EQ(elementsOf(path), c.after);
    }
}

} // namespace
} // namespace zt

/*
 * Reads a glyph's outline from GDI and translates its polygon records into path elements.
 * glyphOutline asks for the size, then for the bytes; convertGlyphOutline walks the polygons and
 * the curve records inside them; fitGlyphPath then adjusts the x coordinates to the glyph's ABC
 * widths unless fitGlyphOutlines is off. The path is emptied first by resetting its count, and
 * that count, not the size of the element storage, says which elements are valid.
 */
#include "drawing/glyphs/glyph_outline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/fallback/font_coverage.h"
#include "drawing/geometry/fixed_point.h"
#include "foundation/core/assert.h"

namespace zt {

bool fitGlyphOutlines = fitGlyphOutlinesDefault;

namespace {

constexpr int32_t polygonHeaderBytes = sizeof(host::TTPOLYGONHEADER);
// A 16-bit type and a 16-bit point count; the points follow directly.
constexpr int32_t curveHeaderBytes = 4;
constexpr int32_t pointBytes = sizeof(host::POINTFX);

// Copies the bytes, so a record may start at an address that is not aligned for T.
template <typename T> T readAt(const uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

Vec2 pointAt(const uint8_t* bytes) {
    return pointFxToVec2(readAt<host::POINTFX>(bytes));
}

void addPoint(Path& path, Vec2 p, PathCommand command) {
    addPathElement(path, p.x, p.y, command);
}

void addCurveRecord(Path& path, uint16_t type, const uint8_t* points, int32_t count) {
    auto point = [&](int32_t i) { return pointAt(points + static_cast<std::ptrdiff_t>(i) * pointBytes); };
    switch (type) {
    case host::TT_PRIM_LINE:
        for (int32_t i = 0; i < count; ++i) addPoint(path, point(i), pathLineTo);
        break;
    case host::TT_PRIM_QSPLINE:
        // Between two controls lies an implied on-curve point, their midpoint.
        for (int32_t i = 0; i + 1 < count; ++i) {
            // Points A, B, C give two curves: control A ending at the midpoint of A and B, then
            // control B ending at C. Only the last point of the record is used as an end point as
            // it stands.
            const Vec2 control = point(i), next = point(i + 1);
            addPoint(path, control, pathQuadraticTo);
            addPoint(path, i + 2 == count ? next : Vec2{(control.x + next.x) / 2, (control.y + next.y) / 2},
                     pathQuadraticTo);
        }
        break;
    case host::TT_PRIM_CSPLINE:
        // Each cubic takes two controls and an end point; one or two points left over after the
        // last full triple add nothing.
        for (int32_t i = 0; i + 2 < count; i += 3)
            for (int32_t k = 0; k < 3; ++k) addPoint(path, point(i + k), pathCubicTo);
        break;
    // An unknown type adds no elements, but the caller still steps over its points by their count.
    default:
        break;
    }
}

} // namespace

Vec2 pointFxToVec2(const host::POINTFX& point) {
    // Fraction and whole part are read together as one 32-bit number, fraction in the low half:
    // whole 1 with fraction 0x8000 is 0x00018000, or 1.5. Negative values come out right through
    // the sign of the upper half.
    return {fixedToFloat(readAt<int32_t>(reinterpret_cast<const uint8_t*>(&point.x))),
            fixedToFloat(readAt<int32_t>(reinterpret_cast<const uint8_t*>(&point.y)))};
}

void convertGlyphOutline(Path& path, const uint8_t* bytes, int32_t size) {
    path.count = 0;
    if (size <= 0) return;
    int32_t at = 0;
    while (size - at >= polygonHeaderBytes) {
        const auto cb = readAt<uint32_t>(bytes + at);
        const auto type = readAt<uint32_t>(bytes + at + 4);
        ZT_ASSERT(type == host::TT_POLYGON_TYPE, "outline polygon of type " + std::to_string(type));
        // A polygon shorter than its header would never move on; a longer one than the bytes left
        // would be read past them.
        ZT_ASSERT(cb >= static_cast<uint32_t>(polygonHeaderBytes) && cb <= static_cast<uint32_t>(size - at),
                  "outline polygon of " + std::to_string(cb) + " bytes with " + std::to_string(size - at) + " left");
        // cb includes the header, so this is where the next polygon begins.
        const auto end = at + static_cast<int32_t>(cb);
        // The start point follows the two 32-bit header fields, hence offset 8.
        addPoint(path, pointAt(bytes + at + 8), pathMoveTo);
        int32_t record = at + polygonHeaderBytes;
        while (end - record >= curveHeaderBytes + pointBytes) {
            const auto curveType = readAt<uint16_t>(bytes + record);
            const auto count = readAt<uint16_t>(bytes + record + 2);
            // Three points make 4 + 3 * 8 = 28 bytes. Even a count of 0 gives 4, so the loop moves
            // on.
            const int32_t recordBytes = curveHeaderBytes + count * pointBytes;
            ZT_ASSERT(recordBytes <= end - record, "outline record of " + std::to_string(count) + " points with " +
                                                       std::to_string(end - record) + " bytes left in its polygon");
            addCurveRecord(path, curveType, bytes + record + curveHeaderBytes, count);
            record += recordBytes;
        }
        // Continues from the polygon's stated end, which skips a remainder too short for a record.
        at = end;
    }
}

void fitGlyphPath(Path& path, int32_t a, int32_t b) {
    if (path.count <= 0) return;
    const auto begin = path.elements.begin(), end = begin + path.count;
    // Control points take part too, so the extent can be wider than the drawn curve.
    auto [low, high] =
        std::minmax_element(begin, end, [](const PathElement& p, const PathElement& q) { return p.x < q.x; });
    float minX = low->x, maxX = high->x;
    const auto start = static_cast<float>(a), stop = static_cast<float>(a) + static_cast<float>(b);
    // Only an outline that starts left of the A width is moved. With a = 1, b = 10 and a tolerance
    // below 1, an outline from 0 to 12 is shifted to 1 to 13.
    if (start - minX > glyphFitTolerance && minX < maxX) {
        const float shift = start - minX;
        for (auto p = begin; p != end; ++p) p->x += shift;
        minX += shift;
        maxX += shift;
    }
    if (maxX - stop > glyphFitTolerance && maxX > minX) {
        // Scaling about minX keeps the left edge in place: 1 to 13 with stop 11 gets the factor 10
        // / 12 and ends at 11. The test for maxX > minX rules out a division by zero.
        const float factor = (stop - minX) / (maxX - minX);
        for (auto p = begin; p != end; ++p) p->x = minX + (p->x - minX) * factor;
    }
}

void glyphOutline(Path& path, host::HDC dc, uint16_t glyph, host::GLYPHMETRICS& metrics) {
    path.count = 0;
    constexpr auto failed = static_cast<host::DWORD>(host::GDI_ERROR);
    // Each entry is a fraction and a whole part, so this is 1 and -1 on the diagonal: x is kept
    // and y is flipped.
    const host::MAT2 yDown{{0, 1}, {0, 0}, {0, 0}, {0, -1}};
    const host::UINT format = host::GGO_BEZIER | host::GGO_GLYPH_INDEX | host::GGO_UNHINTED;
    const host::DWORD size = host::GetGlyphOutlineW(dc, glyph, format, &metrics, 0, nullptr, &yDown);
    // Size 0 means a glyph without an outline, such as a space; the path stays empty.
    if (size == failed || size == 0) return;
    // Whole 32-bit words, as the records are laid out in them.
    std::vector<uint8_t> buffer((static_cast<std::size_t>(size) + 3) / 4 * 4);
    const host::DWORD written = host::GetGlyphOutlineW(dc, glyph, format, &metrics,
                                                       static_cast<host::DWORD>(buffer.size()), buffer.data(), &yDown);
    if (written == failed || written > buffer.size()) return;
    // Only the written bytes are converted, so the padding of the rounded-up buffer is not read as
    // a polygon.
    convertGlyphOutline(path, buffer.data(), static_cast<int32_t>(written));
    if (!fitGlyphOutlines || path.count == 0) return;
    host::ABC abc;
    // Without widths the outline stays as it was read.
    if (gdiAbcWidthsByGlyph(dc, &glyph, 1, 0, 1, &abc)) fitGlyphPath(path, abc.abcA, static_cast<int32_t>(abc.abcB));
}

} // namespace zt

// GetGlyphOutlineW of fonts.h: FreeType's outline of a glyph written as GDI's polygon records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/gdi/fonts/font_object.h"

#include FT_BBOX_H
#include FT_OUTLINE_H

namespace host {

namespace {

// A point in 16.16 pixels.
struct Fixed {
    int64_t x, y;
};

Fixed midpoint(Fixed a, Fixed b) {
    // Division truncates toward zero, so an odd sum loses half a unit of 1/65536 pixel.
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Two thirds of the way from a to b, rounded: a quadratic's control as a cubic's.
Fixed twoThirds(Fixed a, Fixed b) {
    auto third = [](int64_t from, int64_t to) {
        return from + static_cast<int64_t>(std::llround(static_cast<double>(to - from) * 2 / 3));
    };
    return {third(a.x, b.x), third(a.y, b.y)};
}

FT_Fixed fixedValue(FIXED f) {
    // The whole part is signed and the fraction only adds to it: -0.5 is value -1 with fract
    // 32768, giving -65536 + 32768 = -32768.
    return static_cast<FT_Fixed>(f.value) * 65536 + f.fract;
}

// The segments of one contour after its start: lines, chains of quadratic controls ending in an
// on-curve point, and cubics.
struct Segment {
    WORD type;
    std::vector<Fixed> points; // the controls, then the end
};

// Walks the contour once around from start, gathering controls until an on-curve point, or a point
// implied between two controls, ends the segment. start is an output; the segments do not repeat
// it.
std::vector<Segment> contourSegments(const FT_Outline& outline, int32_t first, int32_t last, Fixed& start) {
    auto point = [&](int32_t i) {
        // FreeType's coordinates are 26.6, so 1024 brings them to 16.16: one pixel is 64 * 1024 =
        // 65536.
        return Fixed{static_cast<int64_t>(outline.points[i].x) * 1024,
                     static_cast<int64_t>(outline.points[i].y) * 1024};
    };
    auto tag = [&](int32_t i) { return FT_CURVE_TAG(outline.tags[i]); };
    const int32_t count = last - first + 1;
    // Start at the first on-curve point; a contour of controls alone starts between its last
    // and first.
    int32_t on = -1;
    for (int32_t i = first; i <= last && on < 0; ++i)
        if (tag(i) == FT_CURVE_TAG_ON) on = i;
    start = on >= 0 ? point(on) : midpoint(point(last), point(first));
    const int32_t from = on >= 0 ? on + 1 : first;
    std::vector<Segment> segments;
    std::vector<Fixed> controls;
    WORD pending = TT_PRIM_LINE;
    auto end = [&](Fixed p) {
        WORD type = pending;
        // A lone cubic control is read as a quadratic one, as FreeType's own walk would refuse it.
        if (type == TT_PRIM_CSPLINE && controls.size() != 2) type = controls.empty() ? TT_PRIM_LINE : TT_PRIM_QSPLINE;
        controls.push_back(p);
        // The controls are moved out, so the vector is cleared before it is used again. Resetting
        // pending makes an on-curve point that directly follows another a line.
        segments.push_back({type, std::move(controls)});
        controls.clear();
        pending = TT_PRIM_LINE;
    };
    // The points after the start, then the start again to close the contour.
    const int32_t steps = on >= 0 ? count - 1 : count;
    for (int32_t k = 0; k < steps; ++k) {
        // Wraps around within the contour. For points 10 to 13 with the first on-curve point at
        // 12, from is 13 and the walk visits 13, 10, 11.
        const int32_t i = first + (from - first + k) % count;
        const Fixed p = point(i);
        const char t = tag(i);
        if (t == FT_CURVE_TAG_ON) {
            end(p);
            continue;
        }
        const WORD type = t == FT_CURVE_TAG_CUBIC ? TT_PRIM_CSPLINE : TT_PRIM_QSPLINE;
        // Controls of the other kind, or a third cubic one, end the curve between the two.
        if (!controls.empty() && (pending != type || (type == TT_PRIM_CSPLINE && controls.size() == 2)))
            end(midpoint(controls.back(), p));
        pending = type;
        controls.push_back(p);
    }
    // Controls left over after the last on-curve point belong to a curve that ends at the start;
    // with none left this adds a plain line, which is dropped next.
    end(start);
    // The polygon is closed: a last line back to the start is implied.
    if (!segments.empty() && segments.back().type == TT_PRIM_LINE) segments.pop_back();
    return segments;
}

// Serialises polygons into one byte buffer. Points collect in points_ until the type changes or
// the polygon ends, and closeRecord then writes them out with their type and count.
class OutlineWriter {
public:
    explicit OutlineWriter(bool bezier)
        : bezier_(bezier) {}

    void polygon(Fixed start, const std::vector<Segment>& segments) {
        // Space for the header is reserved first and its size and type are filled in last, since
        // the byte count includes the records that follow. The start point goes at offset 8, after
        // those two 4-byte fields.
        const std::size_t header = bytes_.size();
        bytes_.resize(header + sizeof(TTPOLYGONHEADER));
        put(header + 8, start);
        Fixed pen = start;
        for (const Segment& s : segments) {
            if (s.type == TT_PRIM_LINE) {
                // Successive lines share a record, so a run of them becomes one polyline.
                record(TT_PRIM_LINE).push_back(s.points.back());
            } else if (s.type == TT_PRIM_QSPLINE && !bezier_) {
                // Each chain its own record: its implied points are the midpoints of its controls.
                closeRecord();
                // This assigns rather than appends, so the record before it must already be closed
                // or its points would be lost.
                record(TT_PRIM_QSPLINE) = s.points;
                closeRecord();
            } else if (s.type == TT_PRIM_QSPLINE) {
                std::vector<Fixed>& cubic = record(TT_PRIM_CSPLINE);
                for (std::size_t i = 0; i + 1 < s.points.size(); ++i) {
                    const Fixed control = s.points[i];
                    // Each control gives one cubic, ending at the midpoint to the next control or,
                    // for the last one, at the chain's end. Controls A and B with end E make two
                    // cubics, six points: one to the midpoint of A and B, one to E.
                    const Fixed to = i + 2 == s.points.size() ? s.points[i + 1] : midpoint(control, s.points[i + 1]);
                    cubic.push_back(twoThirds(pen, control));
                    cubic.push_back(twoThirds(to, control));
                    cubic.push_back(to);
                    pen = to;
                }
            } else {
                std::vector<Fixed>& cubic = record(TT_PRIM_CSPLINE);
                cubic.insert(cubic.end(), s.points.begin(), s.points.end());
            }
            pen = s.points.back();
        }
        closeRecord();
        const auto cb = static_cast<DWORD>(bytes_.size() - header);
        std::memcpy(bytes_.data() + header, &cb, 4);
        std::memcpy(bytes_.data() + header + 4, &TT_POLYGON_TYPE, 4);
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<Fixed>& record(WORD type) {
        // type_ is 0 while no record is open, so the first request after a close passes through
        // here too; closing with no points writes nothing.
        if (type != type_) closeRecord();
        type_ = type;
        return points_;
    }

    void closeRecord() {
        // A record holds at most 65 535 points; longer runs go on in another of the same type.
        for (std::size_t done = 0; done < points_.size();) {
            std::size_t n = std::min<std::size_t>(points_.size() - done, 0xFFFF);
            // A cubic takes three points and must not be split between records. A full record of
            // 65 535 points holds exactly 21 845 cubics.
            if (type_ == TT_PRIM_CSPLINE) n -= n % 3;
            const std::size_t at = bytes_.size();
            bytes_.resize(at + 4 + n * sizeof(POINTFX));
            const auto type = static_cast<WORD>(type_);
            const auto cpfx = static_cast<WORD>(n);
            std::memcpy(bytes_.data() + at, &type, 2);
            std::memcpy(bytes_.data() + at + 2, &cpfx, 2);
            for (std::size_t i = 0; i < n; ++i) put(at + 4 + i * sizeof(POINTFX), points_[done + i]);
            done += n;
        }
        points_.clear();
        type_ = 0;
    }

    void put(std::size_t at, Fixed p) {
        auto fixed = [](int64_t v) {
            // Values beyond 32 bits saturate instead of wrapping. The low half becomes the
            // fraction and the high half the signed whole part: -32768, half a pixel below zero,
            // gives fract 0x8000 and value -1.
            const auto c = static_cast<uint32_t>(static_cast<int32_t>(
                std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
            return FIXED{static_cast<WORD>(c & 0xFFFF), static_cast<int16_t>(c >> 16)};
        };
        const POINTFX fx{fixed(p.x), fixed(p.y)};
        std::memcpy(bytes_.data() + at, &fx, sizeof fx);
    }

    bool bezier_;
    std::vector<uint8_t> bytes_;
    WORD type_ = 0;
    std::vector<Fixed> points_;
};

int16_t cellIncrement(double v) {
    return static_cast<int16_t>(
        std::clamp<long>(std::lround(v), std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

// Measures and writes the outline after the caller's matrix is applied. The result is the byte
// count needed, which is 0 for a glyph without contours, or GDI_ERROR.
DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                       const MAT2* matrix) {
    constexpr auto failed = static_cast<DWORD>(GDI_ERROR);
    auto* context = gdiObjectAs<DeviceContext>(dc);
    // The two flags may accompany either format, so they are masked off before the format is
    // compared.
    const UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    if (!context || !metrics || !matrix || (kind != GGO_NATIVE && kind != GGO_BEZIER)) return failed;
    FontObject& font = selectedFont(*context);
    if (!font.sized) return failed;
    SizedFont& sized = *font.sized;
    uint32_t glyph = character;
    if (!(format & GGO_GLYPH_INDEX)) {
        // Held for the lookup alone: glyphMetrics below takes the same lock itself.
        std::lock_guard guard(sized.face()->lock());
        glyph = sized.face()->glyphIndex(character);
    }
    const int32_t advance = sized.glyphMetrics(glyph).advance;
    OutlineWriter writer(kind == GGO_BEZIER);
    // What a glyph without ink, such as a space, reports: a box of one by one pixel at the origin.
    GLYPHMETRICS gm{1, 1, {0, 0}, 0, 0};
    const bool known = sized.withOutline(glyph, [&](FT_Outline& outline) {
        // FT_Matrix lists xx, xy, yx, yy, so eM21 comes before eM12: x' = eM11 x + eM21 y and y' =
        // eM12 x + eM22 y.
        const FT_Matrix m{fixedValue(matrix->eM11), fixedValue(matrix->eM21), fixedValue(matrix->eM12),
                          fixedValue(matrix->eM22)};
        FT_Outline_Transform(&outline, &m);
        FT_BBox box;
        if (outline.n_points > 0 && FT_Outline_Get_BBox(&outline, &box) == 0 && box.xMax > box.xMin &&
            box.yMax > box.yMin) {
            // Rounds outward from 26.6 to whole pixels: xMin -70 gives -2 and xMax 130 gives 3, a
            // box 5 pixels wide.
            const auto left = static_cast<int32_t>(box.xMin >> 6), right = static_cast<int32_t>((box.xMax + 63) >> 6);
            const auto bottom = static_cast<int32_t>(box.yMin >> 6), top = static_cast<int32_t>((box.yMax + 63) >> 6);
            gm = {static_cast<UINT>(right - left), static_cast<UINT>(top - bottom), {left, top}, 0, 0};
        }
        int32_t first = 0;
        for (int32_t c = 0; c < outline.n_contours; ++c) {
            const int32_t last = outline.contours[c];
            // contours holds the index of each contour's last point. An index out of order or past
            // the points ends the walk, keeping the polygons already written.
            if (last < first || last >= outline.n_points) break;
            Fixed start{};
            const std::vector<Segment> segments = contourSegments(outline, first, last, start);
            writer.polygon(start, segments);
            first = last + 1;
        }
    });
    if (!known) return failed;
    // The advance is the vector (advance, 0) put through the matrix, so only eM11 and eM12 matter:
    // with eM11 = 0 and eM12 = 1, an advance of 10 becomes (0, 10).
    gm.gmCellIncX = cellIncrement(advance * (fixedValue(matrix->eM11) / 65536.0));
    gm.gmCellIncY = cellIncrement(advance * (fixedValue(matrix->eM12) / 65536.0));
    *metrics = gm;
    const std::vector<uint8_t>& bytes = writer.bytes();
    const auto needed = static_cast<DWORD>(bytes.size());
    // A call for the size alone ends here, with the metrics already filled in.
    if (size == 0 || !buffer) return needed;
    if (size < needed) return failed;
    std::memcpy(buffer, bytes.data(), needed);
    return needed;
}

} // namespace host

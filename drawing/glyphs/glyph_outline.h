#pragma once
// Glyph outlines read from GDI's outline call into paths: moves, lines and quadratic and cubic
// Bezier segments in pixels with y growing downwards and the pen at the origin.
#include <cstdint>

#include "drawing/geometry/path.h"
#include "drawing/geometry/vectors.h"
#include "host/gdi/fonts.h"

namespace zt {

// Whether glyphOutline moves and squeezes each outline onto its glyph's ABC box; set at start from
// the built-in default.
extern bool fitGlyphOutlines;

// A 16.16 point as floats.
Vec2 pointFxToVec2(const host::POINTFX& point);

// The path holds the outline's polygons after this, each a move and its segments; the polygons
// are closed by the consumer. The records must lie inside their polygons and the polygons inside
// the bytes (as the outline call writes them): anything else is a fault of the caller.
void convertGlyphOutline(Path& path, const uint8_t* bytes, int32_t size);

// Moves the path's x so that its outline starts at the A width, then squeezes it to end at
// a + b, where it lies off by more than the tolerance.
void fitGlyphPath(Path& path, int32_t a, int32_t b);

// The glyph's outline in the context's font, as Bezier segments of the unhinted outline with y
// flipped, fitted when fitGlyphOutlines is set; an empty path when the outline cannot be read.
void glyphOutline(Path& path, host::HDC dc, uint16_t glyph, host::GLYPHMETRICS& metrics);

} // namespace zt

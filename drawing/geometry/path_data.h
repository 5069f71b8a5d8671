#pragma once
// Path text of themes and skins: command letters followed by numbers, a subset of the SVG
// path-data syntax. Positions are 1-based character indices.
#include <cstdint>

#include "drawing/geometry/path.h"
#include "drawing/geometry/vectors.h"
#include "foundation/containers/byte_set.h"
#include "foundation/core/types.h"

namespace zt {

// Appends the elements of text to path (existing elements stay); 0 when the whole text was read,
// otherwise the position at which reading stopped, with the elements before it appended. With
// chainRelative > 0 each relative point of a segment is relative to the point read before it,
// otherwise to the segment's start.
int32_t parsePathData(const String& text, Path& path, int32_t chainRelative);

// The first position from pos on whose code unit is not in set (code units above 255 never are),
// length + 1 when all are.
int32_t skipCharSet(const String& text, const ByteSet& set, int32_t pos);
// One number after separators, then the separators and at most one comma after it. On failure pos
// is left at the number's start, or at the first character that does not belong to it.
bool readPathNumber(const String& text, int32_t& pos, float& value);
// Two numbers, x then y.
bool readPathPair(const String& text, int32_t& pos, Vec2& value);

} // namespace zt

#pragma once
// The window system's rectangle helpers. A rectangle is empty when right <= left or
// bottom <= top; an empty result is stored as (0, 0, 0, 0).
#include "host/winsys/types.h"

namespace host {

// A null rectangle counts as empty.
BOOL IsRectEmpty(const RECT* rect);
// FALSE, with the empty result, when the two do not overlap.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one adds nothing. FALSE when both are empty.
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);

} // namespace host

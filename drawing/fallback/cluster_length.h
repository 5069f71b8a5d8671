#pragma once
// User-perceived characters as font fallback cuts text: a surrogate pair, and the combining marks
// that follow a character.
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

// The length in code units of the character that starts at the 1-based position, its marks
// included, never reaching past end (a 1-based index of the last unit it may take).
int32_t nextClusterLength(const String& text, int32_t position, int32_t end);

} // namespace zt

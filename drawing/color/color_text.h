#pragma once
// Colour texts of themes, document attributes and settings values: "#RRGGBB" or a decimal GDI
// colour reference, each with an optional alpha field, or three or four decimal channels
// "red,green,blue[,alpha]". Channels keep their low eight bits, without clamping.
#include <cstdint>

#include "drawing/color/color.h"
#include "foundation/core/types.h"
#include "foundation/text/split_text.h"
#include "foundation/text/utf8_text.h"

namespace zt {

// The colour of the text, or fallback when it has no field or more than four.
Color parseColor(const Utf8Text& text, Color fallback);
Color parseColor(const Utf8Text& text);
Color parseColor(const String& text);

// Field index of split: true and the value of the hexadecimal digits after a leading '#', or
// false and the field as a signed decimal integer; fallback when the digits do not parse.
bool parseColorField(const SplitText& split, int32_t index, int32_t fallback, int32_t& value);

} // namespace zt

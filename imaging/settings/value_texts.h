#pragma once
// Small value helpers of the settings readers' users: a value array set from a count of values,
// colours written as bytes, the fixed value text, floats as setting text, and lines that hold two
// numbers and a text after a fixed prefix.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace zt {

// target := the first count values; the 32-bit values keep their bits.
void assignValueArray(std::vector<uint32_t>& target, const uint32_t* values, int32_t count);
// A 0xRRGGBB value as three bytes red, green, blue.
void rgbToBytes(uint8_t* buffer, uint32_t value);
// True when text is exactly settingTexts::fixedValueText.
bool equalsFixedText(const String& text);
// floatToStr with six digits after the point.
String floatText6(double value);
// After the prefix (settingTexts::twoIntsLinePrefix, skipped unread), fields separated by ':' with
// blanks before each: field 0 into first and field 1 into second as decimal integers (0 when not a
// number), and everything from field 2's start to the end of the line, colons included, into
// text. A field that the line does not reach leaves its output as it was.
void parseTwoIntsAndText(const String& line, int32_t& first, int32_t& second, String& text);

} // namespace zt

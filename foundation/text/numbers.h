#pragma once
// Numbers as text and back: decimal and hexadecimal integers, fixed-point floats, integer
// parsing with and without a default, and the integer arithmetic helpers of the system's API.
// Text positions are 1-based.
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

// Every hexadecimal digit the system writes comes from here.
extern const char hexDigits[17];

String intToStr(int32_t value);
// At least minDigits digits (a negative count counts as 0), more when the value needs them.
String intToHex(uint64_t value, int32_t minDigits);
// Pad characters in front until the text is width long; a minus sign stays behind them.
String intToStrPadded(int32_t value, int32_t width, Char padChar);
// Fixed-point with the given decimals; then trailing zeros go, and a bare point with them.
String floatToStr(double value, int32_t decimals);

// An optional sign and decimal digits within 32 bits; anything else raises Exception.
int32_t parseInt(const String& text);
int32_t parseIntDefault(const String& text, int32_t fallback);

// count hexadecimal digits from position; false at the first other character.
bool parseHexDigits(const String& text, int32_t position, int32_t count, uint32_t& value);
bool parseHexDigits(const String& text, int32_t position, int32_t count, uint16_t& value);
bool parseHexDigits(const String& text, int32_t position, int32_t count, uint8_t& value);

// low when value < low, else high when value > high, else value (low wins when they cross).
int32_t clampInt(int32_t value, int32_t low, int32_t high);
// a * b with a 64-bit product, divided by c toward zero; -1 when c is 0, as the system's MulDiv.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);
// a / b rounded to the nearest integer, halves up; for a >= 0 and b > 0.
int64_t roundedQuotient(int64_t a, int64_t b);

} // namespace zt

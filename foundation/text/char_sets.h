#pragma once
// Character sets of the characters 0..255 and the scans, trims and copies of text built on them.
// Text positions are 1-based.
#include <bitset>
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

// A set of the characters 0..255. Characters from 256 on are never in a set; 128..255 are
// tested as their byte in the system's 8-bit code page, as '?' when they are not one byte there.
using CharSet = std::bitset<256>;
CharSet makeCharSet(const char* members);
// The first index from start (at least 1) whose character is not in the set, else length + 1.
int32_t skipCharsInSet(const String& text, const CharSet& set, int32_t start);
// Within start..end (end cut to the length): forward the first index not in the set, else
// end + 1; backward the last one, else start - 1.
int32_t skipCharsInSet(const String& text, const CharSet& set, int32_t start, int32_t end, bool backward);
int32_t findCharInSet(const String& text, const CharSet& set, int32_t start);
int32_t findCharInSet(const String& text, const CharSet& set, int32_t start, int32_t end, bool backward);

// The pad character trimPadChar removes, and the highest code trimRightControl removes.
constexpr Char padChar = u' ';
String trimPadChar(const String& text);
String trimRightControl(const String& text);
// count characters from chars + index (0-based); empty for null or a count below 1.
String copyCharsToString(const Char* chars, int32_t index, int32_t count);

} // namespace zt

#pragma once
// Small shared services: numbers as text, unaligned little-endian values in byte buffers,
// GUIDs, character-set scans, trimming, a numbered-placeholder formatter and integer parsing.
// All pure functions of their arguments except createGuid. Text positions are 1-based.
#include <bitset>
#include <cstdint>
#include <span>

#include "foundation/ref_counted_object.h"
#include "foundation/types.h"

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
String copyCharsToString(const Char* chars, int32_t index, int32_t count);

int32_t readInt32At(const uint8_t* bytes, int32_t offset);
int64_t readInt64At(const uint8_t* bytes, int32_t offset);
float readFloatAt(const uint8_t* bytes, int32_t offset);
void writeInt32At(int32_t value, uint8_t* bytes, int32_t offset);
void writeFloatAt(float value, uint8_t* bytes, int32_t offset);
// Byte 0 is the most significant.
int32_t readBigEndianInt32At(const uint8_t* bytes, int32_t offset);
bool bytesEqual(const void* a, const void* b, int32_t length);
bool guidsEqual(const Guid& a, const Guid& b);

// low when value < low, else high when value > high, else value (low wins when they cross).
int32_t clampInt(int32_t value, int32_t low, int32_t high);
// a * b with a 64-bit product, divided by c toward zero; -1 when c is 0, as the system's MulDiv.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// A new random GUID (version 4); never fails.
void createGuid(Guid& guid);
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, 38 characters.
String guidToString(const Guid& guid);
bool stringToGuid(const String& text, Guid& guid);
// count hexadecimal digits from position; false at the first other character.
bool parseHexDigits(const String& text, int32_t position, int32_t count, uint32_t& value);
bool parseHexDigits(const String& text, int32_t position, int32_t count, uint16_t& value);
bool parseHexDigits(const String& text, int32_t position, int32_t count, uint8_t& value);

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

// Every "%" with the decimal digits after it (maybe none) goes; %N with N in 1..count becomes
// the N-th argument, which is not scanned again.
String formatNumberedArgs(const String& pattern, std::span<const String> args);

// An optional sign and decimal digits within 32 bits; anything else raises Exception.
int32_t parseInt(const String& text);
int32_t parseIntDefault(const String& text, int32_t fallback);

} // namespace zt

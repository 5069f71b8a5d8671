#pragma once
// Text hashes and UTF-8 comparisons that give one answer for a name whether it is held as
// UTF-8 (either form of a supplementary character) or as UTF-16. Byte ranges are given as a
// pointer and the 0-based indexes of their first and last byte (high, to: inclusive).
#include <cstdint>
#include <string_view>

#include "foundation/core/types.h"

namespace zt {

// The ELF hash over the bytes; below 0x10000000.
uint32_t hashBytes(std::string_view text);
// The ELF hash over the low byte of each unit.
uint32_t hashChars(const String& text);

uint32_t hashMixByte(uint32_t h, uint8_t byte);
uint32_t hashMixBytes(uint32_t h, const uint8_t* bytes, int32_t from, int32_t to);
// Mixes the code point's per-unit UTF-8 form (a supplementary one as its two surrogates);
// a value above U+10FFFF leaves h as it is.
uint32_t hashCodePoint(uint32_t h, int64_t codePoint);
uint32_t hashUtf8(const uint8_t* bytes, int32_t from, int32_t to);
uint32_t hashUtf8IgnoreCase(const uint8_t* bytes, int32_t from, int32_t to);
// Equals hashUtf8IgnoreCase of the same text in UTF-8.
uint32_t hashStringIgnoreCase(const String& text, int32_t start, int32_t count);

// The next code point of bytes[position..high], or -1 for a bad or cut sequence. A high
// surrogate followed by a low surrogate sequence is read as one code point.
int32_t utf8DecodeStep(const uint8_t* bytes, int32_t high, int32_t& position);

// Code point comparisons; a bad sequence counts as -1. The result is the difference of the
// first unequal values, else 1, -1 or 0 as the first, the second or neither has more left.
int32_t compareUtf8IgnoringCase(const uint8_t* a, int32_t aHigh, const uint8_t* b, int32_t bHigh, int32_t& aPosition,
                                int32_t& bPosition);
int32_t compareUtf8WithUtf16(const uint8_t* bytes, int32_t high, int32_t from, int32_t to, const String& text,
                             int32_t start, int32_t count);
int32_t compareUtf8WithUtf16IgnoringCase(const uint8_t* bytes, int32_t high, int32_t from, int32_t to,
                                         const String& text, int32_t start, int32_t count);

} // namespace zt

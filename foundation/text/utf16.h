#pragma once
// Text at the edges of the program and case-insensitive text. Positions in String are 1-based
// UTF-16 unit indexes with a start and a count; byte ranges handed over as pointer and length
// are 0-based. UTF-8 is produced per UTF-16 unit (a surrogate pair gives two 3-byte sequences)
// and read in both that form and the 4-byte form, so stored files and hashes see one name alike.
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

// A 1-based range of a text of the given length, as a 0-based offset and a count: the start
// is raised to 1 and the count limited to what the text holds from there (never negative).
struct TextRange {
    int32_t offset;
    int32_t count;
};
TextRange clampTextRange(std::size_t length, int32_t start, int32_t count);
// The units before the first zero unit; 0 for null.
int32_t textLength(const Char* text);

inline bool isHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
inline uint32_t combineSurrogates(uint32_t high, uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Below 0x10000 writes one unit into first (false); up to 0x10FFFF a surrogate pair (true).
bool codePointToUtf16(uint32_t codePoint, Char& first, Char& second);

int32_t utf8LengthOfUtf16(const String& text, int32_t start, int32_t count);
AnsiString utf16ToUtf8(const String& text);
AnsiString utf16ToUtf8(const String& text, int32_t start, int32_t count);
// Encodes up to count units from start while offset stays below min(limit, bufferLength);
// a sequence that does not fit whole is not started. Returns the units consumed; offset
// ends after the last byte written.
int32_t encodeUtf8Into(const String& text, int32_t start, int32_t count, uint8_t* buffer, int32_t bufferLength,
                       int32_t& offset, int32_t limit);
Bytes utf16ToUtf8Bytes(const String& text, int32_t start, int32_t count);

enum Utf8Class : int32_t {
    utf8Empty = 0,
    utf8Ascii = 1,     // only 7-bit bytes
    utf8Multibyte = 2, // valid, with multi-byte sequences
    utf8Invalid = 3,   // a byte that cannot stand where it is
    utf8Truncated = 4, // a sequence cut by the end
};

// Scans bytes[position, end) (end clamped to length). position ends where the scan stopped:
// at end, or at the offending sequence for utf8Invalid and utf8Truncated. unitCount is the
// number of UTF-16 units the scanned bytes need.
Utf8Class classifyUtf8(const uint8_t* bytes, int32_t length, int32_t& position, int32_t& unitCount, int32_t end);
// Decodes bytes[from, to) into text, which must already hold exactly the units the bytes need.
// Bytes that classifyUtf8 does not call valid are an assertion failure.
void decodeUtf8Into(const uint8_t* bytes, int32_t from, int32_t to, String& text);

// Invalid or cut UTF-8 gives an empty text.
String utf8ToUtf16(const AnsiString& bytes);
String utf8ToUtf16(const AnsiString& bytes, int32_t start, int32_t count);
String utf8BytesToUtf16(const Bytes& bytes, int32_t offset, int32_t count);
// bytes[position, position + count) clamped to length; false and an empty text when invalid or cut.
bool tryUtf8ToUtf16(const uint8_t* bytes, int32_t length, int32_t position, int32_t count, String& text);

// Code pages; 0 is the system's 8-bit code page. A failed conversion gives an empty result.
String multiByteToUtf16(const AnsiString& bytes, int32_t start, int32_t count, uint32_t codePage);
String fromAnsiString(const AnsiString& text);
Bytes utf16ToMultiByte(const String& text, int32_t start, int32_t count, uint32_t codePage);
AnsiString toAnsiString(const String& text);

enum CaseDirection : int32_t { caseUpper = 0, caseLower = 1 };

// 7-bit units map through tables; everything from the first other unit on goes to the system.
String mapCase(const String& text, int32_t start, int32_t count, int32_t direction);
String upperCase(const String& text);
String upperCase(const String& text, int32_t count);
String upperCaseRange(const String& text, int32_t start, int32_t count);
String lowerCase(const String& text);
String lowerCaseRange(const String& text, int32_t start, int32_t count);

// Ordinal: the difference of the first unequal units, else of the lengths.
int32_t compareText(const String& a, const String& b, bool ignoreCase);
String caseFold(const String& text, int32_t start, int32_t count);
// Unicode's simple case folding; the code point itself when it has none.
uint32_t foldCodePoint(uint32_t codePoint);
// The difference of the first unequal folded code points of the two ranges, else 0.
int32_t compareTextIgnoringCase(const String& a, const String& b, int32_t start, int32_t count);
int32_t compareTextIgnoringCase(const String& a, const String& b, int32_t startA, int32_t startB, int32_t count);
// Folded comparison of two clamped ranges; a common prefix orders the shorter range first.
int32_t compareTextRanges(const String& a, const String& b, int32_t startA, int32_t startB, int32_t countA,
                          int32_t countB);
bool sameTextIgnoringCase(const String& a, const String& b);

// Folding pages and the 7-bit case tables.
void startTextModule();
void stopTextModule();

} // namespace zt

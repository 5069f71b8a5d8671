#pragma once
// Character data for every code unit of the Basic Multilingual Plane: case mappings and forms,
// a class (drawing_constants.h: letters, combining marks and five more), combining classes and
// the two-character canonical decompositions of letters with the compositions they make. Built at
// module start from the compact tables generated out of the Unicode Character Database
// (unicode_table_build.h); read-only afterwards, from any thread, indexed directly by code unit.
#include <cstdint>
#include <vector>

namespace zt {

// A composite and the first character it is made of, on the record of its second character.
struct UnicodeComposition {
    char16_t first = 0;
    char16_t composite = 0;
    bool operator==(const UnicodeComposition&) const = default;
};

struct UnicodeCharInfo {
    // After the build every assigned character without a mapping maps to itself.
    char16_t upper = 0;
    char16_t lower = 0;
    uint8_t category = 0;
    // The character is the second one of at least one decomposition (compositions is not empty).
    bool composes = false;
    bool isUpper = false;
    bool isTitle = false;
    // upper and lower map to each other.
    bool caseRoundTrip = false;
    // category is not 0.
    bool assigned = false;
    // Of a combining mark; 0 for everything else.
    uint8_t combiningClass = 0;
    // Empty, or the first character and the combining character it decomposes into.
    std::vector<char16_t> decomposition;
    // Empty, or the one title-case character whose upper or lower form this is.
    std::vector<char16_t> titleForms;
    // On a second character of decompositions: every composite it makes, by composite.
    std::vector<UnicodeComposition> compositions;
};

constexpr int32_t unicodeTableSize = 0x10000;

// Empty until the drawing modules start.
extern UnicodeCharInfo unicodeCharTable[unicodeTableSize];

// Runs the build over the compiled tables; module start.
void buildUnicodeCharTable();
// Empties every record's arrays; module end.
void releaseUnicodeCharTable();

} // namespace zt

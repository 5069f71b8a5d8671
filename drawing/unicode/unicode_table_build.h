#pragma once
// The compact source tables of the Unicode character table and the build that expands them into
// the 65536 records. The tables are data, generated at build time from the Unicode Character
// Database by drawing/tools/make_unicode_tables.cpp, which runs this same build over what it
// wrote and refuses tables whose result differs from the database.
//
// A "cased" code point, below, is one whose upper field is non-zero at that moment of the build;
// tables that walk cased code points hand out the next ones in code point order.
#include <array>
#include <cstdint>
#include <span>

#include "drawing/unicode/unicode_char_table.h"

namespace zt {

// Code points that get upper = themselves first: count (bits 0-6) of them from start, every
// second one when bit 7 is set.
struct CasedRange {
    uint16_t start;
    uint8_t packed;
};
constexpr uint8_t casedRangeCountMask = 0x7F;
constexpr uint8_t casedRangeEverySecond = 0x80;

// The next count cased code points get lower = upper + the delta (1-based index into the
// deltas, added modulo 65536) and become uppercase letters.
struct DeltaRecord {
    uint8_t deltaIndex;
    uint8_t count;
};

struct TitleCaseRecord {
    uint16_t codePoint, upper, lower;
    // 0: no decomposition.
    uint16_t first, second;
};

// A lowercase letter whose uppercase form does not lower to it again (or that must not take the
// record of the uppercase letter that lowers to it).
struct IrregularLowercaseRecord {
    uint16_t codePoint, upper;
};

struct CategoryRange {
    uint16_t start, count;
};

// The next count combining marks get the class.
struct CombiningRun {
    uint16_t count;
    uint8_t combiningClass;
};

// Which category list is which: letters that are not uppercase, uppercase letters, then the
// lists of classes 2 to 7.
constexpr std::size_t categoryListCount = 8;

struct UnicodeSourceTables {
    std::span<const CasedRange> casedRanges;
    std::span<const int16_t> caseDeltas;
    std::span<const DeltaRecord> deltaRecords;
    // Groups of skip, n and n pairs (first, second) over the cased code points, ending with a
    // final skip.
    std::span<const uint16_t> decompositionStream;
    std::span<const TitleCaseRecord> titleCaseRecords;
    std::span<const IrregularLowercaseRecord> irregularLowercaseRecords;
    std::array<std::span<const CategoryRange>, categoryListCount> categoryRanges;
    std::span<const CombiningRun> combiningRuns;
};

// The fourteen build steps over table (unicodeTableSize records): clear, cased ranges, case
// deltas, decompositions, title-case records, irregular lowercase records, case partners,
// categories, assigned, combining classes, decomposition case, compositions, round trips and
// identity.
void runUnicodeBuild(UnicodeCharInfo* table, const UnicodeSourceTables& tables);

} // namespace zt

/*
 * Owns the character table and fills it by passing the generated arrays to runUnicodeBuild; those
 * arrays are included inside an unnamed namespace, which keeps their names local.
 */
#include "drawing/unicode/unicode_char_table.h"

#include "drawing/unicode/unicode_table_build.h"

namespace zt {

namespace {

#include "drawing/unicode_tables.inc"

} // namespace

UnicodeCharInfo unicodeCharTable[unicodeTableSize];

void buildUnicodeCharTable() {
    // The initialisers are positional, so their order must match the members of
    // UnicodeSourceTables; the inner list groups the eight range tables.
    const UnicodeSourceTables tables{casedRangeTable,
                                     caseDeltaTable,
                                     deltaRecordTable,
                                     decompositionStreamTable,
                                     titleCaseTable,
                                     irregularLowercaseTable,
                                     {letterRangeTable, uppercaseRangeTable, markRangeTable, digitRangeTable,
                                      otherNumberRangeTable, punctuationRangeTable, symbolRangeTable,
                                      separatorRangeTable},
                                     combiningRunTable};
    runUnicodeBuild(unicodeCharTable, tables);
}

void releaseUnicodeCharTable() {
    for (UnicodeCharInfo& info : unicodeCharTable) {
        // Swapping with an empty temporary gives the storage back, whereas clear would keep the
        // capacity.
        std::vector<char16_t>().swap(info.decomposition);
        std::vector<char16_t>().swap(info.titleForms);
        std::vector<UnicodeComposition>().swap(info.compositions);
    }
}

} // namespace zt

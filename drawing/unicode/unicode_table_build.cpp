/*
 * Expands compact run-length source lists into one record per code point. The steps share nothing
 * but the table itself: later ones read fields that earlier ones left there, so their order is
 * part of what the source data means. Case mappings and decompositions come first, counted out
 * along the cased code points; categories and the assigned flag follow; the last steps derive
 * compositions, round trips and identity mappings from those fields. Moving a step changes which
 * code points a list reaches or what a later step derives.
 */
#include "drawing/unicode/unicode_table_build.h"

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

// Hands out cased code points upward from 0; -1 once they are used up.
class CasedCursor {
public:
    explicit CasedCursor(UnicodeCharInfo* table)
        : table_(table) {}
    // Tests upper at the moment of the call, so a walk sees what earlier steps wrote. At the end
    // next_ stays at the table size and further calls keep returning -1.
    int32_t take() {
        while (next_ < unicodeTableSize && table_[next_].upper == 0) ++next_;
        return next_ < unicodeTableSize ? next_++ : -1;
    }

private:
    UnicodeCharInfo* table_;
    int32_t next_ = 0;
};

void clear(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c) t[c] = UnicodeCharInfo{};
}

void casedRanges(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    for (const CasedRange& r : s.casedRanges) {
        // With start 0x100 and packed 0x83 the count is 3 and the step 2, which marks 0x100, 0x102
        // and 0x104.
        const int32_t step = r.packed & casedRangeEverySecond ? 2 : 1;
        for (int32_t k = 0, c = r.start; k < (r.packed & casedRangeCountMask) && c < unicodeTableSize; ++k, c += step)
            t[c].upper = static_cast<char16_t>(c);
    }
}

void caseDeltas(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    CasedCursor cursor(t);
    for (const DeltaRecord& r : s.deltaRecords) {
        // A record whose index is outside 1 to the number of deltas takes nothing from the cursor,
        // so the next record starts at the same code point.
        if (r.deltaIndex == 0 || r.deltaIndex > s.caseDeltas.size()) continue;
        const int32_t delta = s.caseDeltas[r.deltaIndex - 1];
        for (int32_t k = 0; k < r.count; ++k) {
            const int32_t c = cursor.take();
            if (c < 0) return;
            // The cast wraps to 16 bits: 0x41 with delta 32 gives 0x61, 0x178 with delta -121
            // gives 0xFF. Because upper is not touched, the decomposition walk meets the same
            // cased code points again.
            t[c].lower = static_cast<char16_t>(t[c].upper + delta);
            t[c].isUpper = true;
            t[c].category = unicodeLetter;
        }
    }
}

// The stream 2, 1, 0x41, 0x300, 5 passes over two cased code points, gives the third the pair
// (0x41, 0x300), then passes over five more and ends. This must run before the title-case records,
// which make further code points cased and would shift every later count.
void decompositions(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    CasedCursor cursor(t);
    const std::span<const uint16_t> v = s.decompositionStream;
    std::size_t pos = 0;
    while (pos < v.size()) {
        for (int32_t k = 0; k < v[pos]; ++k) cursor.take();
        if (pos + 1 >= v.size()) return;
        const uint16_t n = v[pos + 1];
        pos += 2;
        for (int32_t k = 0; k < n && pos + 1 < v.size(); ++k, pos += 2) {
            const int32_t c = cursor.take();
            if (c >= 0) t[c].decomposition = {v[pos], v[pos + 1]};
        }
    }
}

void titleCaseRecords(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    for (const TitleCaseRecord& r : s.titleCaseRecords) {
        UnicodeCharInfo& info = t[r.codePoint];
        info.upper = r.upper;
        info.lower = r.lower;
        info.isTitle = true;
        info.isUpper = false;
        info.category = unicodeLetter;
        // With first at 0, a decomposition set by the stream stays in place.
        if (r.first != 0) info.decomposition = {r.first, r.second};
        for (uint16_t form : {r.upper, r.lower}) {
            if (form == r.codePoint) continue;
            t[form].titleForms = {r.codePoint};
            t[form].category = unicodeLetter;
        }
    }
}

void irregularLowercase(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    for (const IrregularLowercaseRecord& r : s.irregularLowercaseRecords) {
        UnicodeCharInfo& info = t[r.codePoint];
        // The code point is its own lowercase. The upper set below also keeps casePartners from
        // overwriting this record, as that step fills only records whose upper is still 0.
        info.lower = r.codePoint;
        info.upper = r.upper;
        info.isUpper = false;
        info.category = unicodeLetter;
    }
}

// Gives each lowercase partner a copy of its capital's or title letter's record. It runs before
// categories, which can flag capitals whose lower no step has set and which so have no partner to
// follow.
void casePartners(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        const UnicodeCharInfo& from = t[c];
        if (!from.isUpper && !from.isTitle) continue;
        UnicodeCharInfo& partner = t[from.lower];
        // The first claimant in code point order wins; title-case and irregular records written
        // earlier are kept too.
        if (partner.upper != 0) continue;
        partner.upper = from.upper;
        partner.lower = from.lower;
        // This is still the capital's pair, with a capital base; decompositionCase lowers the base
        // later.
        partner.decomposition = from.decomposition;
        partner.titleForms = from.titleForms;
        partner.compositions = from.compositions;
        partner.composes = from.composes;
        partner.caseRoundTrip = from.caseRoundTrip;
        partner.assigned = from.assigned;
        partner.category = unicodeLetter;
        partner.isUpper = false;
        partner.isTitle = false;
    }
}

void categories(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    // The first two lists are both letters; the others are classes 2 to 7.
    constexpr uint8_t classes[categoryListCount] = {unicodeLetter, unicodeLetter,      unicodeMark,
                                                    unicodeDigit,  unicodeOtherNumber, unicodePunctuation,
                                                    unicodeSymbol, unicodeSeparator};
    // Later lists override earlier ones where ranges overlap. Code points in no list keep the
    // letter category that the case steps gave them.
    for (std::size_t list = 0; list < categoryListCount; ++list)
        for (const CategoryRange& r : s.categoryRanges[list])
            for (int32_t c = r.start; c < r.start + r.count && c < unicodeTableSize; ++c) {
                t[c].category = classes[list];
                if (list == 0) t[c].isUpper = false;
                if (list == 1) t[c].isUpper = true;
            }
}

void assigned(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        UnicodeCharInfo& info = t[c];
        info.assigned = info.category != unicodeUnassigned;
        // Uncased code points map to themselves. Done any earlier, this would make them look cased
        // to the cursor walks and already filled to casePartners.
        if (info.assigned && info.upper == 0) info.upper = info.lower = static_cast<char16_t>(c);
    }
}

void combiningClasses(UnicodeCharInfo* t, const UnicodeSourceTables& s) {
    // The position carries over from run to run: runs (2, 230) and (1, 220) give the first two
    // marks 230 and the third 220.
    int32_t c = 0;
    for (const CombiningRun& r : s.combiningRuns)
        for (int32_t k = 0; k < r.count; ++k, ++c) {
            while (c < unicodeTableSize && !(t[c].assigned && t[c].category == unicodeMark)) ++c;
            if (c >= unicodeTableSize) return;
            t[c].combiningClass = r.combiningClass;
        }
}

void decompositionCase(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        UnicodeCharInfo& info = t[c];
        if (info.isUpper || info.isTitle || info.decomposition.size() != 2) continue;
        // The pair (0x45, 0x301) copied from 0xC9 to 0xE9 becomes (0x65, 0x301). A base whose
        // lower is 0 is left as it is.
        if (const char16_t lower = t[info.decomposition[0]].lower) info.decomposition[0] = lower;
    }
}

// Inverts the decompositions: the second character of each pair collects (first, composed)
// entries, in ascending order of the composed code point. It needs the bases already lowered, or
// capital and small composites would be filed under the same pair.
void compositions(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        const std::vector<char16_t>& d = t[c].decomposition;
        if (d.size() != 2) continue;
        UnicodeCharInfo& second = t[d[1]];
        second.composes = true;
        second.compositions.push_back({d[0], static_cast<char16_t>(c)});
    }
}

void roundTrips(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        UnicodeCharInfo& info = t[c];
        if (info.category != unicodeLetter) {
            info.isUpper = false;
            info.caseRoundTrip = false;
        } else if (info.upper != info.lower && !info.isTitle) {
            // Both directions must agree. A letter with upper 0x49 and lower 0x131 fails, because
            // 0x49 lowers to 0x69.
            info.caseRoundTrip = t[info.lower].upper == info.upper && t[info.upper].lower == info.lower;
        }
    }
}

// Runs last because it discards the case mappings of unassigned code points and of characters that
// can be the second half of a pair, while roundTrips still compares the mappings as loaded.
void identity(UnicodeCharInfo* t) {
    for (int32_t c = 0; c < unicodeTableSize; ++c)
        if (!t[c].assigned || t[c].composes) t[c].upper = t[c].lower = static_cast<char16_t>(c);
}

} // namespace

void runUnicodeBuild(UnicodeCharInfo* table, const UnicodeSourceTables& tables) {
    clear(table);
    casedRanges(table, tables);
    caseDeltas(table, tables);
    decompositions(table, tables);
    titleCaseRecords(table, tables);
    irregularLowercase(table, tables);
    casePartners(table);
    categories(table, tables);
    assigned(table);
    combiningClasses(table, tables);
    decompositionCase(table);
    compositions(table);
    roundTrips(table);
    identity(table);
}

} // namespace zt

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/unicode/unicode_char_table.h"

namespace zt {
namespace {

// ICU 72 implements Unicode 15.0, the version the table is generated from.
uint8_t expectedClass(char16_t c) {
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return unicodeLetter;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
        return unicodeMark;
    case U_DECIMAL_DIGIT_NUMBER:
        return unicodeDigit;
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return unicodeOtherNumber;
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
        return unicodePunctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return unicodeSymbol;
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
        return unicodeSeparator;
    default:
        return unicodeUnassigned;
    }
}

bool isMark(char16_t c) {
    return U_GET_GC_MASK(c) & U_GC_M_MASK;
}

// The canonical two-character decomposition of a letter into a character and a mark, as ICU
// has it; empty otherwise.
std::vector<char16_t> letterDecomposition(char16_t c) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    UChar d[8];
    const int32_t n = unorm2_getRawDecomposition(nfc, c, d, 8, &error);
    if (U_FAILURE(error) || n != 2 || !(U_GET_GC_MASK(c) & U_GC_L_MASK) || U16_IS_SURROGATE(d[0]) || !isMark(d[1]))
        return {};
    return {d[0], d[1]};
}

// Checks every code unit, naming the first few that fail.
void expectEveryCodeUnit(const std::function<bool(char16_t, const UnicodeCharInfo&)>& holds) {
    std::string failed;
    int32_t count = 0;
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        if (holds(static_cast<char16_t>(c), unicodeCharTable[c])) continue;
        if (++count <= 10) {
            char name[12];
            std::snprintf(name, sizeof name, " U+%04X", c);
            failed += name;
        }
    }
    EXPECT_EQ(count, 0) << "first failures:" << failed;
}

TEST(UnicodeCharTable, ClassesFollowTheGeneralCategory) {
    // Class 2 is exactly the marks and class 1 every letter, cased ones included.
    expectEveryCodeUnit([](char16_t c, const UnicodeCharInfo& info) {
        return info.category == expectedClass(c) && info.assigned == (info.category != unicodeUnassigned);
    });
    expectEveryCodeUnit([](char16_t c, const UnicodeCharInfo& info) {
        return !(U_GET_GC_MASK(c) & U_GC_LC_MASK) || info.category == unicodeLetter;
    });
}

TEST(UnicodeCharTable, SimpleCaseMappingsAndCaseFlags) {
    // A second character of decompositions keeps its own mappings out (U+0345 would go to U+0399).
    expectEveryCodeUnit([](char16_t c, const UnicodeCharInfo& info) {
        const char16_t upper = info.composes ? c : static_cast<char16_t>(u_toupper(c));
        const char16_t lower = info.composes ? c : static_cast<char16_t>(u_tolower(c));
        return info.upper == upper && info.lower == lower && info.isUpper == (u_charType(c) == U_UPPERCASE_LETTER) &&
               info.isTitle == (u_charType(c) == U_TITLECASE_LETTER);
    });
    expectEveryCodeUnit([](char16_t c, const UnicodeCharInfo& info) {
        const bool roundTrip = info.category == unicodeLetter && !info.isTitle && info.upper != info.lower &&
                               u_toupper(u_tolower(c)) == u_toupper(c) && u_tolower(u_toupper(c)) == u_tolower(c);
        return info.caseRoundTrip == roundTrip;
    });
    EXPECT_TRUE(unicodeCharTable[u'A'].caseRoundTrip);
    EXPECT_TRUE(unicodeCharTable[u'a'].caseRoundTrip);
    EXPECT_FALSE(unicodeCharTable[0x0130].caseRoundTrip); // İ lowers to i, whose upper is I
    EXPECT_FALSE(unicodeCharTable[0x00DF].caseRoundTrip); // ß has no simple uppercase
}

TEST(UnicodeCharTable, CombiningClassesOfMarks) {
    expectEveryCodeUnit([](char16_t c, const UnicodeCharInfo& info) {
        return info.combiningClass == (info.category == unicodeMark ? u_getCombiningClass(c) : 0);
    });
    EXPECT_EQ(unicodeCharTable[0x0301].combiningClass, 230);
    EXPECT_EQ(unicodeCharTable[0x0323].combiningClass, 220);
}

TEST(UnicodeCharTable, DecompositionsOfLettersAndTheCompositionsTheyMake) {
    expectEveryCodeUnit(
        [](char16_t c, const UnicodeCharInfo& info) { return info.decomposition == letterDecomposition(c); });
    std::vector<std::vector<UnicodeComposition>> compositions(unicodeTableSize);
    for (int32_t c = 0; c < unicodeTableSize; ++c)
        if (const std::vector<char16_t> d = letterDecomposition(static_cast<char16_t>(c)); !d.empty())
            compositions[d[1]].push_back({d[0], static_cast<char16_t>(c)});
    expectEveryCodeUnit([&](char16_t c, const UnicodeCharInfo& info) {
        return info.compositions == compositions[c] && info.composes == !compositions[c].empty();
    });
    // Letters of scripts without case decompose too.
    EXPECT_EQ(unicodeCharTable[0x30AC].decomposition, (std::vector<char16_t>{0x30AB, 0x3099})); // ガ
    EXPECT_EQ(unicodeCharTable[0x01F0].decomposition, (std::vector<char16_t>{u'j', 0x030C}));   // ǰ, no uppercase
}

TEST(UnicodeCharTable, TitleCaseLettersAndTheirForms) {
    std::vector<std::vector<char16_t>> forms(unicodeTableSize);
    for (int32_t c = 0; c < unicodeTableSize; ++c) {
        if (u_charType(c) != U_TITLECASE_LETTER) continue;
        for (UChar32 form : {u_toupper(c), u_tolower(c)})
            if (form != c) forms[form] = {static_cast<char16_t>(c)};
    }
    expectEveryCodeUnit([&](char16_t c, const UnicodeCharInfo& info) { return info.titleForms == forms[c]; });

    // Dž: its upper and lower forms carry it as their single title form.
    const UnicodeCharInfo& title = unicodeCharTable[0x01C5];
    EXPECT_TRUE(title.isTitle);
    EXPECT_FALSE(title.isUpper);
    EXPECT_EQ(title.upper, 0x01C4);
    EXPECT_EQ(title.lower, 0x01C6);
    EXPECT_EQ(unicodeCharTable[0x01C4].titleForms, std::vector<char16_t>{0x01C5});
    EXPECT_EQ(unicodeCharTable[0x01C6].titleForms, std::vector<char16_t>{0x01C5});
    // ᾈ has no simple uppercase; its lowercase form ᾀ keeps the title form and decomposes itself.
    EXPECT_EQ(unicodeCharTable[0x1F88].upper, 0x1F88);
    EXPECT_EQ(unicodeCharTable[0x1F88].decomposition, (std::vector<char16_t>{0x1F08, 0x0345}));
    EXPECT_EQ(unicodeCharTable[0x1F80].titleForms, std::vector<char16_t>{0x1F88});
    EXPECT_EQ(unicodeCharTable[0x1F80].decomposition, (std::vector<char16_t>{0x1F00, 0x0345}));
    EXPECT_EQ(unicodeCharTable[0x1F80].upper, 0x1F88);
}

TEST(UnicodeCharTable, EdgeCases) {
    // In no table: unassigned, mapping to itself; so are surrogates and private use.
    for (char16_t c : {char16_t(0x0378), char16_t(0xD800), char16_t(0xDFFF), char16_t(0xE000), char16_t(0xFFFF)}) {
        const UnicodeCharInfo& info = unicodeCharTable[c];
        EXPECT_EQ(info.category, unicodeUnassigned) << int(c);
        EXPECT_FALSE(info.assigned);
        EXPECT_EQ(info.upper, c);
        EXPECT_EQ(info.lower, c);
    }
    // The lowercase partner of À ends with its decomposition, the first character lowercased.
    EXPECT_EQ(unicodeCharTable[0x00C0].decomposition, (std::vector<char16_t>{u'A', 0x0300}));
    EXPECT_EQ(unicodeCharTable[0x00E0].decomposition, (std::vector<char16_t>{u'a', 0x0300}));
    EXPECT_EQ(unicodeCharTable[0x00E0].upper, 0x00C0);
    // A mark that several decompositions end with lists them all by composite, and maps to itself.
    const UnicodeCharInfo& acute = unicodeCharTable[0x0301];
    EXPECT_TRUE(acute.composes);
    ASSERT_GT(acute.compositions.size(), 20u);
    EXPECT_EQ(acute.compositions[0], (UnicodeComposition{u'A', 0x00C1}));
    for (std::size_t i = 1; i < acute.compositions.size(); ++i)
        EXPECT_LT(acute.compositions[i - 1].composite, acute.compositions[i].composite);
    const UnicodeCharInfo& ypogegrammeni = unicodeCharTable[0x0345];
    EXPECT_TRUE(ypogegrammeni.composes);
    EXPECT_EQ(ypogegrammeni.upper, 0x0345);
    EXPECT_EQ(ypogegrammeni.lower, 0x0345);
    // Case mappings stay on characters of other classes: Roman numerals and circled letters.
    EXPECT_EQ(unicodeCharTable[0x2160].lower, 0x2170);
    EXPECT_EQ(unicodeCharTable[0x2170].upper, 0x2160);
    EXPECT_FALSE(unicodeCharTable[0x2160].isUpper);
    EXPECT_EQ(unicodeCharTable[0x24D0].upper, 0x24B6);
}

TEST(UnicodeCharTable, ReleaseEmptiesTheArraysAndBuildFillsThemAgain) {
    releaseUnicodeCharTable();
    EXPECT_TRUE(unicodeCharTable[0x0301].compositions.empty());
    EXPECT_TRUE(unicodeCharTable[0x00C0].decomposition.empty());
    EXPECT_TRUE(unicodeCharTable[0x01C4].titleForms.empty());
    buildUnicodeCharTable();
    EXPECT_FALSE(unicodeCharTable[0x0301].compositions.empty());
    EXPECT_EQ(unicodeCharTable[0x00C0].decomposition.size(), 2u);
}

} // namespace
} // namespace zt

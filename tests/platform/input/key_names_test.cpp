/*
 * Checks the names shown for virtual keys, the way back from a name to its key, and the texts of
 * shortcuts. A key can have a display name and a shorter alternative one. Showing falls back from
 * the alternative to the display name and then to a hexadecimal form, but searching does not fall
 * back. Names come from identifiers, which are recased before they are shown.
 */
#include "platform/input/key_names.h"

#include <gtest/gtest.h>

#include "platform/input/pointer_input.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(KeyNames, DisplayNamesOfIdentifiers) {
    // Underscores go. The first letter and the one after an underscore keep their case and the
    // others become lower case, so "PAGE_UP" is "PageUp" but "a_b" stays "ab".
    const std::pair<String, String> cases[] = {
        {u"PAGE_UP", u"PageUp"},
        {u"NUM_LOCK", u"NumLock"},
        {u"ESCAPE", u"Escape"},
        {u"a_b", u"ab"},
        {u"a_B", u"aB"},
        {u"F1", u"F1"},
        {u"X", u"X"},
        {u"ENTER_", u"Enter"},
        {u"", u""},
    };
    for (const auto& [identifier, shown] : cases) EXPECT_EQ(keyDisplayName(identifier), shown);
}

TEST(KeyNames, NamesByCode) {
    struct Case {
        uint32_t key;
        bool alternative;
        String name;
    };
    // The hexadecimal form has at least two digits: 7 is "Key07" and 0x12C is "Key12C". Function
    // keys count from 112, so 135 is 112 + 23, which is F24.
    const Case cases[] = {
        {7, false, u"Key07"}, // no name: the prefix and two hexadecimal digits
        {0, true, u"Key00"},         {0x12C, false, u"Key12C"}, {112, false, u"F1"},
        {135, true, u"F24"},         {21, false, u"Hangul"}, // named twice: the second name is shown
        {25, false, u"Kanji"},       {33, false, u"PageUp"},    {33, true, u"PgUp"},
        {13, true, u"Enter"}, // no alternative: the name
        {65, false, u"A"},           {48, true, u"0"},          {96, true, u"Num0"},
        {222, false, u"Apostrophe"},
    };
    for (const Case& c : cases) EXPECT_EQ(keyName(c.key, c.alternative), c.name) << c.key;
}

TEST(KeyNames, BothIndexesFindEveryNameWithoutCase) {
    struct Case {
        String name;
        bool alternative;
        uint16_t key;
    };
    // The flag picks the index to search, and a name is found only in its own: "PgDn" is unknown
    // as a display name and "PageDown" as an alternative. Both names of key 21 lead back to it,
    // although only one is shown. Unknown names give 0.
    const Case cases[] = {
        {u"Kana", false, 21},     {u"HANGUL", false, 21},      {u"hanja", false, 25},  {u"Kanji", false, 25},
        {u"PageDown", false, 34}, {u"pgdn", true, 34},         {u"PgDn", false, 0},    {u"PageDown", true, 0},
        {u"F13", false, 124},     {u"Ctrl", true, 17},         {u"Alt", true, 18},     {u"Q", false, 81},
        {u"Num/", true, 111},     {u"ScrollLock", false, 145}, {u"nothing", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeByName(c.name, c.alternative), c.key) << std::string(c.name.begin(), c.name.end());
}

TEST(KeyNames, ShortcutTexts) {
    struct Case {
        Shortcut shortcut;
        String text;
    };
    // Modifiers are written in the fixed order Win, Shift, Alt, Ctrl, however the flags were
    // combined. Alternative key names are used, so 46 is "Del". Without a key the text is empty,
    // even with modifiers.
    const Case cases[] = {
        {{0, modifierCtrl}, u""},
        {{'A', 0}, u"A"},
        {{'S', modifierCtrl | modifierShift}, u"Shift+Ctrl+S"},
        {{46, modifierAlt | modifierCtrl}, u"Alt+Ctrl+Del"},
        {{115, modifierWindows | modifierShift | modifierAlt | modifierCtrl}, u"Win+Shift+Alt+Ctrl+F4"},
        {{7, modifierCtrl}, u"Ctrl+Key07"},
        // Button bits are no part of a shortcut's text.
        {{13, modifierLeftButton}, u"Enter"},
    };
    for (const Case& c : cases) EXPECT_EQ(keyComboText(c.shortcut), c.text);
}

TEST(KeyNames, RegisteringNeedsAKeyAndAName) {
    // 0 and 256 are the nearest values outside the range. The third call has a valid key, so it is
    // the empty name that asserts.
    EXPECT_ASSERTION(registerKeyName(0, u"NONE", nullptr), "1..255");
    EXPECT_ASSERTION(registerKeyName(256, u"NONE", nullptr), "1..255");
    EXPECT_ASSERTION(registerKeyName(7, u"", nullptr), "without a name");
}

} // namespace
} // namespace zt

/*
 * Checks how the environment variables LC_ALL, LC_MESSAGES and LANG decide the user's locale id,
 * the ANSI code page and the OEM code page, and how the locale and code page queries report them.
 * The fixture clears the three variables before a test and restores them afterwards. Tests set a
 * variable and query straight away with no refresh call between, so the answers have to follow the
 * environment as it stands at the call. A process-wide override can replace the language part of
 * that answer.
 */
#include "host/kernel/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/kernel/code_pages.h"
#include "host/kernel/errors.h"

namespace host {
namespace {

// Sets the three locale variables for a test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
protected:
    static constexpr const char* variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(variables[i]);
            // nullopt keeps a variable that was unset apart from one set to an empty string, so
            // TearDown can restore either state. The text is copied because the pointer from
            // getenv need not survive the unsetenv that follows.
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            ::unsetenv(variables[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                ::setenv(variables[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(variables[i]);
        }
        // The override lives outside the environment, so restoring the variables does not undo it.
        // A test that stopped early would otherwise pass its language on to the next one.
        overrideUserDefaultLcid(std::nullopt);
    }
    // A null value unsets the variable, which lets a table of cases include the state with no
    // variable at all.
    static void set(const char* variable, const char* value) {
        if (value)
            ::setenv(variable, value, 1);
        else
            ::unsetenv(variable);
    }

private:
    std::optional<std::string> saved_[3];
};

TEST_F(LocaleEnvironment, LocaleNamesGiveLocaleIdsAndCodePages) {
    struct Case {
        const char* lang;
        LCID lcid;
        uint32_t acp;
        uint32_t oemcp;
    };
    // UTF-8 in the name, in either spelling, turns both code pages into CP_UTF8. Another character
    // set is passed over: ru_RU.KOI8-R gives the language's own 1251 and 866. An unknown language
    // such as xx_YY falls back to 0x0409 but keeps its UTF-8 suffix.
    const Case cases[] = {
        {"de_DE.UTF-8", 0x0407, CP_UTF8, CP_UTF8},
        {"en_GB", 0x0809, 1252, 850},
        {"pt_BR", 0x0416, 1252, 850},
        {"pt_XX", 0x0416, 1252, 850}, // a known language, an unknown region: the language's default
        {"fr", 0x040C, 1252, 850},
        {"ru_RU.KOI8-R", 0x0419, 1251, 866},
        {"ja_JP", 0x0411, 932, 932},
        {"ja_JP.utf8", 0x0411, CP_UTF8, CP_UTF8},
        {"sr_RS@latin", 0x281A, 1251, 855},
        {"C", 0x0409, 1252, 437},
        {"POSIX", 0x0409, 1252, 437},
        {"C.UTF-8", 0x0409, CP_UTF8, CP_UTF8},
        {nullptr, 0x0409, 1252, 437},
        {"xx_YY.UTF-8", 0x0409, CP_UTF8, CP_UTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "unset");
        set("LANG", c.lang);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
        EXPECT_EQ(GetACP(), c.acp);
        EXPECT_EQ(GetOEMCP(), c.oemcp);
    }
}

TEST_F(LocaleEnvironment, LcAllThenLcMessagesThenLang) {
    set("LANG", "de_DE");
    set("LC_MESSAGES", "fr_FR");
    set("LC_ALL", "it_IT");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0410u);
    set("LC_ALL", "");
    // An empty LC_ALL counts as unset, so the choice falls to LC_MESSAGES and fr_FR gives 0x040C.
    EXPECT_EQ(GetUserDefaultLCID(), 0x040Cu);
    set("LC_MESSAGES", nullptr);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
}

TEST_F(LocaleEnvironment, LocaleInfoGivesTheLocalesCodePagesInDecimal) {
    set("LANG", "pl_PL.UTF-8");
    // The returned counts include the terminator: "1250" gives 5 and "932" gives 4.
    char16_t text[8];
    // The locale keeps its own code pages under a UTF-8 system code page.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, 8), 5);
    EXPECT_EQ(std::u16string(text), u"1250");
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_IDEFAULTCODEPAGE, text, 8), 4);
    EXPECT_EQ(std::u16string(text), u"932");
    // Sublanguage 0: the language's default; the sort bits are ignored.
    EXPECT_EQ(GetLocaleInfoW(0x0009, LOCALE_IDEFAULTCODEPAGE, text, 8), 4);
    EXPECT_EQ(std::u16string(text), u"437");
    // A null buffer of size 0 asks for the size needed. The low 16 bits are 0x0407, whose answer
    // has four digits, hence 5.
    EXPECT_EQ(GetLocaleInfoW(0x00010407, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 5);

    // Four units hold the digits but not the terminator, so the call fails instead of cutting the
    // text short.
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_IDEFAULTANSICODEPAGE, text, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(0x0407, 0x0002, text, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_IDEFAULTANSICODEPAGE, text, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LocaleEnvironment, CodePageInfoReportsLeadBytes) {
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    // Lead bytes come as pairs of inclusive bounds ended by zeros: 0x81 to 0x9F and 0xE0 to 0xFC.
    // The eight elements left out here are zero, so the comparison also checks the end of the
    // list.
    const uint8_t shiftJis[12] = {0x81, 0x9F, 0xE0, 0xFC};
    EXPECT_EQ(std::memcmp(info.LeadByte, shiftJis, 12), 0);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    // UTF-8 has characters of several bytes but reports no lead byte ranges.
    EXPECT_EQ(info.LeadByte[0], 0);
    ASSERT_TRUE(GetCPInfo(1252, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    EXPECT_FALSE(GetCPInfo(12345, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // CP_ACP follows the system code page.
    set("LANG", "zh_TW");
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.LeadByte[0], 0x81);
    EXPECT_EQ(info.LeadByte[1], 0xFE);
    EXPECT_EQ(info.LeadByte[2], 0);
    set("LANG", "zh_TW.UTF-8");
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.LeadByte[0], 0);
}

// Typed Alt codes need the OEM code page itself, also where the system code pages are UTF-8.
TEST_F(LocaleEnvironment, OemCodePageConversionsUseTheLocalesOemCodePage) {
    struct Case {
        const char* lang;
        // The character that the single byte 0xE9 stands for in the OEM code page, or 0 where that
        // byte cannot be converted by itself.
        char16_t e9;
        uint32_t maxCharSize;
    };
    const Case cases[] = {
        {"en_US.UTF-8", u'\u0398', 1}, // 437
        {"ru_RU.UTF-8", u'\u0449', 1}, // 866
        {"en_GB", u'\u00DA', 1},       // 850
        {"ja_JP.UTF-8", 0, 2},         // 932: a lead byte alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        set("LANG", c.lang);
        char16_t wide[2] = {};
        if (c.e9) {
            ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\xE9", 1, wide, 2), 1);
            EXPECT_EQ(wide[0], c.e9);
        }
        CPINFO info{};
        ASSERT_TRUE(GetCPInfo(CP_OEMCP, &info));
        EXPECT_EQ(info.MaxCharSize, c.maxCharSize);
    }
}

TEST_F(LocaleEnvironment, AnOverrideReplacesTheLanguageNotTheCharacterSet) {
    set("LANG", "en_US.UTF-8");
    // The id is handed back unchanged, while the UTF-8 in LANG still decides the code page.
    overrideUserDefaultLcid(0x00010000);
    EXPECT_EQ(GetUserDefaultLCID(), 0x00010000u);
    EXPECT_EQ(GetACP(), CP_UTF8);
    set("LANG", "en_US");
    // Without UTF-8 in LANG the code page comes from the overriding language, so this gives 949
    // and not the 1252 of en_US.
    overrideUserDefaultLcid(0x0412);
    EXPECT_EQ(GetACP(), 949u);
    EXPECT_TRUE(isRightToLeftLocale(0x040D));
    EXPECT_TRUE(isRightToLeftLocale(0x0C01));
    EXPECT_FALSE(isRightToLeftLocale(0x0409));
    overrideUserDefaultLcid(std::nullopt);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
}

} // namespace
} // namespace host

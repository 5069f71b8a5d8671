/*
 * Checks how readLocaleSettings turns the LANG variable, or an overridden user default locale id,
 * into a locale id, language numbers, a right-to-left flag and a set of double-byte lead bytes.
 * The tests call readWith, which changes LANG and then fills a fresh LocaleSettings. LANG, the
 * locale override and osVersion belong to the whole process, so the fixture saves LANG and
 * osVersion before a test, and afterwards restores them and drops the override.
 */
#include "platform/system/locale_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/kernel/locale.h"
#include "platform/system/os_version.h"

namespace zt {
namespace {

class LocaleSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedVersion_ = osVersion;
        const char* lang = std::getenv("LANG");
        // LC_ALL outranks LANG in POSIX locale lookup, so it goes too, along with LC_MESSAGES. The
        // optional keeps an unset LANG apart from an empty one, which lets TearDown unset it
        // again.
        savedLang_ = lang ? std::optional<std::string>(lang) : std::nullopt;
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
    }
    void TearDown() override {
        osVersion = savedVersion_;
        host::overrideUserDefaultLcid(std::nullopt);
        if (savedLang_)
            ::setenv("LANG", savedLang_->c_str(), 1);
        else
            ::unsetenv("LANG");
    }
    static LocaleSettings readWith(const char* lang) {
        if (lang)
            ::setenv("LANG", lang, 1);
        else
            ::unsetenv("LANG");
        LocaleSettings settings;
        readLocaleSettings(settings);
        return settings;
    }

private:
    OsVersion savedVersion_;
    std::optional<std::string> savedLang_;
};

TEST_F(LocaleSettingsTest, EnvironmentsGiveLocaleIdsAndLanguages) {
    struct Case {
        const char* lang;
        uint32_t localeId, primary, sub;
    };
    // A language id holds the primary language in its low 10 bits and the sublanguage above them:
    // 0x0809 gives 0x09 and 0x0809 >> 10 = 2. "C", an unset LANG and an unknown name fall back to
    // 0x0409.
    const Case cases[] = {
        {"de_DE.UTF-8", 0x0407, 0x07, 1}, {"en_GB", 0x0809, 0x09, 2}, {"pt_BR", 0x0416, 0x16, 1},
        {"es_MX.UTF-8", 0x080A, 0x0A, 2}, {"C", 0x0409, 0x09, 1},     {nullptr, 0x0409, 0x09, 1},
        {"xx_YY", 0x0409, 0x09, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "unset");
        const LocaleSettings s = readWith(c.lang);
        EXPECT_EQ(s.localeId, c.localeId);
        EXPECT_EQ(s.primaryLanguage, c.primary);
        EXPECT_EQ(s.subLanguage, c.sub);
        EXPECT_FALSE(s.dbcsEnabled);
    }
}

TEST_F(LocaleSettingsTest, LanguageIdZeroKeepsTheDefaultLanguage) {
    // The language id is the low word, here 0. The locale id is taken over as given, while the
    // languages stay at 9 and 1; the override also wins over fr_FR.
    host::overrideUserDefaultLcid(0x00050000);
    const LocaleSettings s = readWith("fr_FR");
    EXPECT_EQ(s.localeId, 0x00050000u);
    EXPECT_EQ(s.primaryLanguage, 9u);
    EXPECT_EQ(s.subLanguage, 1u);
    // A locale id of 0 keeps 1033 itself.
    host::overrideUserDefaultLcid(0);
    EXPECT_EQ(readWith("fr_FR").localeId, 0x0409u);
}

TEST_F(LocaleSettingsTest, RightToLeftFromTheVersionOrTheSystemMetric) {
    struct Case {
        int32_t platform;
        uint32_t major;
        const char* lang;
        bool rightToLeft;
    };
    const Case cases[] = {
        {2, 10, "en_US.UTF-8", true}, {2, 5, "en_US", true},       {2, 4, "en_US", false}, {1, 4, "en_US", false},
        {1, 4, "he_IL", true},        {2, 4, "ar_EG.UTF-8", true}, {1, 5, "de_DE", false}, // above 4 counts only in the
                                                                                           // NT family
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.platform << " " << c.major << " " << c.lang);
        // Must be set before readWith, which takes the version from this global.
        osVersion.platformId = c.platform;
        osVersion.major = c.major;
        EXPECT_EQ(readWith(c.lang).rightToLeftEnabled, c.rightToLeft);
    }
}

TEST_F(LocaleSettingsTest, DoubleByteSystemsReportTheirLeadBytes) {
    const LocaleSettings japanese = readWith("ja_JP");
    EXPECT_TRUE(japanese.dbcsEnabled);
    // The probes sit at the edges of the ranges 0x81 to 0x9F and 0xE0 to 0xFC; the next line tries
    // their outer neighbours, such as 0x80 and 0xA0.
    for (int b : {0x81, 0x90, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(japanese.leadBytes.contains(b)) << b;
    for (int b : {0x00, 0x41, 0x80, 0xA0, 0xDF, 0xFD, 0xFF}) EXPECT_FALSE(japanese.leadBytes.contains(b)) << b;
    const LocaleSettings korean = readWith("ko_KR");
    EXPECT_TRUE(korean.dbcsEnabled);
    EXPECT_TRUE(korean.leadBytes.contains(0xFE));
    // A UTF-8 system code page has no lead bytes.
    const LocaleSettings utf8 = readWith("ja_JP.UTF-8");
    EXPECT_EQ(utf8.localeId, 0x0411u);
    EXPECT_FALSE(utf8.dbcsEnabled);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) ASSERT_FALSE(utf8.leadBytes.contains(static_cast<uint8_t>(b))) << b;
}

} // namespace
} // namespace zt

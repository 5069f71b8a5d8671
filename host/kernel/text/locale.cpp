/*
 * Answers Win32 locale and code page questions from a fixed table of languages and regions. The
 * environment's locale name is split up and matched to a row, an override set by the program
 * replaces that row, and userLocale joins the two for the calls that need the user's default. The
 * environment is read anew each time, while the override is shared between threads behind a mutex.
 * Whether the character set is UTF-8 comes from the environment alone, so an override does not
 * change it.
 */
#include "host/kernel/locale.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "host/kernel/code_pages.h"
#include "host/kernel/errors.h"

namespace host {

namespace {

// A language's first row is its default.
constexpr LocaleEntry localeTable[] = {
    {"en", "US", 0x0409, 1252, 437},  {"en", "GB", 0x0809, 1252, 850}, {"en", "AU", 0x0C09, 1252, 850},
    {"en", "CA", 0x1009, 1252, 850},  {"en", "NZ", 0x1409, 1252, 850}, {"en", "IE", 0x1809, 1252, 850},
    {"en", "ZA", 0x1C09, 1252, 437},  {"en", "IN", 0x4009, 1252, 437}, {"de", "DE", 0x0407, 1252, 850},
    {"de", "CH", 0x0807, 1252, 850},  {"de", "AT", 0x0C07, 1252, 850}, {"de", "LU", 0x1007, 1252, 850},
    {"de", "LI", 0x1407, 1252, 850},  {"fr", "FR", 0x040C, 1252, 850}, {"fr", "BE", 0x080C, 1252, 850},
    {"fr", "CA", 0x0C0C, 1252, 850},  {"fr", "CH", 0x100C, 1252, 850}, {"fr", "LU", 0x140C, 1252, 850},
    {"es", "ES", 0x0C0A, 1252, 850},  {"es", "MX", 0x080A, 1252, 850}, {"es", "CO", 0x240A, 1252, 850},
    {"es", "AR", 0x2C0A, 1252, 850},  {"es", "CL", 0x340A, 1252, 850}, {"es", "US", 0x540A, 1252, 850},
    {"it", "IT", 0x0410, 1252, 850},  {"it", "CH", 0x0810, 1252, 850}, {"pt", "BR", 0x0416, 1252, 850},
    {"pt", "PT", 0x0816, 1252, 850},  {"nl", "NL", 0x0413, 1252, 850}, {"nl", "BE", 0x0813, 1252, 850},
    {"ca", "ES", 0x0403, 1252, 850},  {"eu", "ES", 0x042D, 1252, 850}, {"gl", "ES", 0x0456, 1252, 850},
    {"da", "DK", 0x0406, 1252, 850},  {"sv", "SE", 0x041D, 1252, 850}, {"sv", "FI", 0x081D, 1252, 850},
    {"nb", "NO", 0x0414, 1252, 850},  {"nn", "NO", 0x0814, 1252, 850}, {"fi", "FI", 0x040B, 1252, 850},
    {"is", "IS", 0x040F, 1252, 850},  {"id", "ID", 0x0421, 1252, 850}, {"ms", "MY", 0x043E, 1252, 850},
    {"pl", "PL", 0x0415, 1250, 852},  {"cs", "CZ", 0x0405, 1250, 852}, {"sk", "SK", 0x041B, 1250, 852},
    {"hu", "HU", 0x040E, 1250, 852},  {"sl", "SI", 0x0424, 1250, 852}, {"hr", "HR", 0x041A, 1250, 852},
    {"ro", "RO", 0x0418, 1250, 852},  {"ru", "RU", 0x0419, 1251, 866}, {"uk", "UA", 0x0422, 1251, 866},
    {"be", "BY", 0x0423, 1251, 866},  {"bg", "BG", 0x0402, 1251, 866}, {"sr", "RS", 0x281A, 1251, 855},
    {"mk", "MK", 0x042F, 1251, 866},  {"el", "GR", 0x0408, 1253, 737}, {"tr", "TR", 0x041F, 1254, 857},
    {"he", "IL", 0x040D, 1255, 862},  {"ar", "SA", 0x0401, 1256, 720}, {"ar", "EG", 0x0C01, 1256, 720},
    {"ar", "AE", 0x3801, 1256, 720},  {"fa", "IR", 0x0429, 1256, 720}, {"ur", "PK", 0x0420, 1256, 720},
    {"et", "EE", 0x0425, 1257, 775},  {"lv", "LV", 0x0426, 1257, 775}, {"lt", "LT", 0x0427, 1257, 775},
    {"vi", "VN", 0x042A, 1258, 1258}, {"th", "TH", 0x041E, 874, 874},  {"ja", "JP", 0x0411, 932, 932},
    {"zh", "CN", 0x0804, 936, 936},   {"zh", "TW", 0x0404, 950, 950},  {"zh", "HK", 0x0C04, 950, 950},
    {"zh", "SG", 0x1004, 936, 936},   {"ko", "KR", 0x0412, 949, 949},
};

// What C, POSIX and every locale the table does not know stand for.
constexpr const LocaleEntry& fallbackEntry = localeTable[0];

// Primary language ids, the low 10 bits of an LCID: 0x0401 gives 0x01 for Arabic, 0x040D gives
// 0x0D for Hebrew.
constexpr uint32_t rightToLeftLanguages[] = {0x01, 0x0D, 0x20, 0x29};

struct LocaleOverride {
    std::mutex lock;
    // Empty while the environment decides.
    std::optional<LCID> lcid;
};

LocaleOverride& localeOverride() {
    static LocaleOverride o;
    return o;
}

std::optional<LCID> overriddenLcid() {
    std::lock_guard guard(localeOverride().lock);
    return localeOverride().lcid;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The environment's locale name, language[_region][.charset][@modifier], split up.
struct LocaleName {
    std::string language;
    std::string region;
    std::string charset;
};

// The first variable that is set and not empty wins. For example, de_AT.UTF-8@euro gives language
// de, region AT and charset UTF-8; with no variable set, all three parts are empty.
LocaleName environmentLocale() {
    std::string value;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(variable);
        if (v && *v) {
            value = v;
            break;
        }
    }
    LocaleName name;
    // The modifier goes first, as it would otherwise end up in the charset or the region. Without
    // an @, find returns npos and substr keeps the whole value.
    value = value.substr(0, value.find('@'));
    if (std::size_t dot = value.find('.'); dot != std::string::npos) {
        name.charset = value.substr(dot + 1);
        value.resize(dot);
    }
    std::size_t underscore = value.find('_');
    name.language = value.substr(0, underscore);
    if (underscore != std::string::npos) name.region = value.substr(underscore + 1);
    return name;
}

bool isUtf8Charset(const std::string& charset) {
    return equalIgnoringCase(charset, "UTF-8") || equalIgnoringCase(charset, "utf8");
}

// An exact language and region match wins, else the language's first row. So de_AT gives 0x0C07,
// es_PE gives the es_ES row 0x0C0A, and C gives the fallback.
const LocaleEntry& entryOfName(const LocaleName& name) {
    const LocaleEntry* languageDefault = nullptr;
    for (const LocaleEntry& e : localeTable) {
        if (!equalIgnoringCase(name.language, e.language)) continue;
        if (equalIgnoringCase(name.region, e.region)) return e;
        if (!languageDefault) languageDefault = &e;
    }
    return languageDefault ? *languageDefault : fallbackEntry;
}

// The user's row and whether the system code pages are UTF-8.
struct UserLocale {
    const LocaleEntry* entry;
    // Differs from entry->lcid when an override is neutral or not in the table.
    LCID lcid;
    bool utf8;
};

UserLocale userLocale() {
    const LocaleName name = environmentLocale();
    const LocaleEntry& fromEnvironment = entryOfName(name);
    UserLocale user{&fromEnvironment, fromEnvironment.lcid, isUtf8Charset(name.charset)};
    if (std::optional<LCID> lcid = overriddenLcid()) {
        const LocaleEntry* e = localeEntryOf(*lcid);
        // An override without a row borrows the fallback's code pages but is still reported under
        // its own id.
        user.entry = e ? e : &fallbackEntry;
        user.lcid = *lcid;
    }
    return user;
}

} // namespace

LCID GetUserDefaultLCID() {
    return userLocale().lcid;
}

// Returns the length in characters with the terminator, so 1252 needs 5. A count of 0 only asks
// for that length; a buffer that is too short gets nothing written.
int32_t GetLocaleInfoW(LCID locale, uint32_t type, char16_t* data, int32_t count) {
    if (count < 0 || (count > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (locale == 0 || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) locale = GetUserDefaultLCID();
    const LocaleEntry* entry = localeEntryOf(locale);
    if (!entry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    switch (type) {
    case LOCALE_IDEFAULTCODEPAGE:
        text = std::to_string(entry->oemCodePage);
        break;
    case LOCALE_IDEFAULTANSICODEPAGE:
        text = std::to_string(entry->ansiCodePage);
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const auto needed = static_cast<int32_t>(text.size() + 1);
    if (count == 0) return needed;
    if (count < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The text is decimal digits only, so widening each char gives valid UTF-16.
    for (std::size_t i = 0; i < text.size(); ++i) data[i] = static_cast<char16_t>(text[i]);
    data[text.size()] = 0;
    return needed;
}

// Reads the number back from GetLocaleInfoW's text, digit by digit: 850 builds up as 8, 85, 850.
// The result is 0 when the query fails. Sixteen characters hold the longest 32-bit number, ten
// digits, and its terminator.
uint32_t localeCodePage(LCID locale, uint32_t type) {
    char16_t text[16] = {};
    uint32_t codePage = 0;
    if (GetLocaleInfoW(locale, type, text, 16) > 0)
        for (const char16_t* c = text; *c >= u'0' && *c <= u'9'; ++c) codePage = codePage * 10 + (*c - u'0');
    return codePage;
}

uint32_t GetACP() {
    const UserLocale user = userLocale();
    return user.utf8 ? CP_UTF8 : user.entry->ansiCodePage;
}

// Under a UTF-8 character set this differs from LOCALE_IDEFAULTCODEPAGE, which still gives the
// table's OEM code page.
uint32_t GetOEMCP() {
    const UserLocale user = userLocale();
    return user.utf8 ? CP_UTF8 : user.entry->oemCodePage;
}

// Only the low 16 bits count, so sort bits above them are ignored. An id with no sublanguage takes
// the first row of its primary language: 0x07 finds 0x0407. Row order therefore matters where
// languages share a primary id, as 0x1A finds the hr row before the sr row. The result points into
// the static table, or is null when nothing matches.
const LocaleEntry* localeEntryOf(LCID lcid) {
    const uint32_t languageId = lcid & 0xFFFF;
    const uint32_t primary = languageId & 0x3FF;
    const bool neutral = (languageId >> 10) == 0;
    for (const LocaleEntry& e : localeTable) {
        if (e.lcid == languageId) return &e;
        if (neutral && primary != 0 && (e.lcid & 0x3FF) == primary) return &e;
    }
    return nullptr;
}

bool isRightToLeftLocale(LCID lcid) {
    for (uint32_t language : rightToLeftLanguages)
        if ((lcid & 0x3FF) == language) return true;
    return false;
}

// An empty value hands the choice back to the environment.
void overrideUserDefaultLcid(std::optional<LCID> lcid) {
    std::lock_guard guard(localeOverride().lock);
    localeOverride().lcid = lcid;
}

} // namespace host

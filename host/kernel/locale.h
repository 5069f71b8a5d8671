#pragma once
// The user's locale in the shape of the system calls: locale ids, the locale's code pages and
// the system code pages. The locale comes from the environment (LC_ALL, LC_MESSAGES or LANG, the
// first one set) through one table of language-region pairs; a locale with a UTF-8 character set
// makes UTF-8 the system code page, any other takes the locale's legacy code pages.
#include <cstdint>
#include <optional>

namespace host {

using LCID = uint32_t;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// GetLocaleInfoW items.
constexpr uint32_t LOCALE_IDEFAULTCODEPAGE = 0x000B;     // the OEM code page, in decimal
constexpr uint32_t LOCALE_IDEFAULTANSICODEPAGE = 0x1004; // the ANSI code page, in decimal

// A row of the locale table.
struct LocaleEntry {
    const char* language; // as in locale names: "de"
    const char* region;   // "DE"
    LCID lcid;
    uint32_t ansiCodePage;
    uint32_t oemCodePage;
};

// The environment's locale id: its language and region; a known language with an unknown region
// gives the language's default, and C, POSIX, an unknown language or no locale at all give 1033.
LCID GetUserDefaultLCID();
// Writes the item's text with its terminating zero and answers its length in units; with count
// 0 answers the length needed. The user-default ids and 0 stand for the user's locale; a
// language id with sublanguage 0 for the language's default. ERROR_INVALID_PARAMETER for an
// unknown locale, ERROR_INVALID_FLAGS for an item not kept, ERROR_INSUFFICIENT_BUFFER.
int32_t GetLocaleInfoW(LCID locale, uint32_t type, char16_t* data, int32_t count);
// The leading decimal digits of a code-page item (LOCALE_IDEFAULTCODEPAGE,
// LOCALE_IDEFAULTANSICODEPAGE) of GetLocaleInfoW; 0 when it gives none.
uint32_t localeCodePage(LCID locale, uint32_t type);
// The system's ANSI and OEM code pages: 65001 under a UTF-8 locale, else the locale's.
uint32_t GetACP();
uint32_t GetOEMCP();

// The table's row for a locale id (the sort bits above the language id are ignored); null
// for a language id the table does not hold.
const LocaleEntry* localeEntryOf(LCID lcid);
// Arabic, Hebrew, Persian and Urdu.
bool isRightToLeftLocale(LCID lcid);

// Makes GetUserDefaultLCID and the code pages answer for this locale id in place of the
// environment's language (its character set still counts); nullopt goes back to the environment.
void overrideUserDefaultLcid(std::optional<LCID> lcid);

} // namespace host

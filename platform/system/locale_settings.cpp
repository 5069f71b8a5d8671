/*
 * Starts from US English defaults and then replaces what the system can answer, so a failed query
 * leaves a usable value behind.
 */
#include "platform/system/locale_settings.h"

#include "host/kernel/code_pages.h"
#include "host/kernel/locale.h"
#include "host/winsys/system_metrics.h"
#include "platform/platform_texts.h"
#include "platform/system/os_version.h"

namespace zt {

void readLocaleSettings(LocaleSettings& settings) {
    settings = {0x409, 9, 1, false, false, initialLeadBytes};
    if (const host::LCID lcid = host::GetUserDefaultLCID()) settings.localeId = lcid;
    // The low 10 bits are the primary language and the next 6 the sublanguage: 0x0411 splits into
    // 0x11 and 1.
    if (const uint32_t languageId = settings.localeId & 0xFFFF) {
        settings.primaryLanguage = languageId & 0x3FF;
        settings.subLanguage = languageId >> 10;
    }
    settings.rightToLeftEnabled =
        (osVersion.major > 4 && osVersion.platformId == 2) || host::GetSystemMetrics(host::SM_MIDEASTENABLED) != 0;
    settings.dbcsEnabled = host::GetSystemMetrics(host::SM_DBCSENABLED) != 0;
    if (!settings.dbcsEnabled) return;
    host::CPINFO info{};
    if (!host::GetCPInfo(host::CP_ACP, &info)) return;
    for (int i = 0; i < 12; i += 2) {
        const uint8_t first = info.LeadByte[i];
        const uint8_t last = info.LeadByte[i + 1];
        if (first == 0 && last == 0) break;
        // Both ends of a range are included. The int counter lets a range ending at 0xFF finish,
        // where a byte would wrap to 0.
        for (int b = first; b <= last; ++b) settings.leadBytes.add(static_cast<uint8_t>(b));
    }
}

} // namespace zt

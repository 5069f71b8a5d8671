/*
 * Hands font fallback the kept version class, as a plain number, and a freshly read primary
 * language; the other locale settings are dropped.
 */
#include "platform/system/font_fallback_start.h"

#include "drawing/fallback/font_fallback_manager.h"
#include "platform/system/locale_settings.h"
#include "platform/system/os_version.h"

namespace zt {

void startPlatformFontFallback() {
    LocaleSettings locale;
    readLocaleSettings(locale);
    startFontFallbackModule(static_cast<int32_t>(windowsVersionClass()), locale.primaryLanguage);
}

} // namespace zt

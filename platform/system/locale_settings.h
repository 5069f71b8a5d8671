#pragma once
// The locale settings that font fallback and text shaping consult: the user's locale id and
// language, and whether the system handles double-byte and right-to-left text.
#include <cstdint>

#include "foundation/containers/byte_set.h"

namespace zt {

struct LocaleSettings {
    uint32_t localeId = 0;
    uint32_t primaryLanguage = 0;
    uint32_t subLanguage = 0;
    bool dbcsEnabled = false;
    bool rightToLeftEnabled = false;
    // The lead bytes of the system's ANSI code page.
    ByteSet leadBytes;
};

// Asks the system each time. Reads osVersion, so the version module must have started.
void readLocaleSettings(LocaleSettings& settings);

} // namespace zt

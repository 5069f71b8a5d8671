// The enumeration of the installed font families over fontconfig's family list.
#include <algorithm>
#include <string>

#include "host/gdi/fonts.h"
#include "host/gdi/fonts/font_matching.h"
#include "host/kernel/file_names.h"

namespace host {

namespace {

// Only A to Z are folded; accented letters must match exactly.
char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool sameNameIgnoringCase(const std::u16string& a, const char16_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    // Both names must end together, so a name that is merely the start of the other does not
    // match.
    return i == a.size() && !b[i];
}

} // namespace

// A null family lists them all. The result is the callback's last answer, or 1 when no family
// matched and it was never called; an answer of 0 ends the list.
int32_t EnumFontFamiliesW(HDC, const char16_t* family, FONTENUMPROCW callback, LPARAM data) {
    if (!callback) return 0;
    int32_t answer = 1;
    // The list is a copy and its lock is already released, so the callback may itself ask for
    // fonts.
    for (const InstalledFamily& entry : listFontFamilies()) {
        const std::u16string name = wideName(entry.name);
        if (family && !sameNameIgnoringCase(name, family)) continue;
        ENUMLOGFONTW font{};
        NEWTEXTMETRICW metrics{};
        // Names are cut one short of the array, and the zeroed structure supplies the terminator:
        // of a 40-character name 31 characters remain.
        const std::size_t length = std::min<std::size_t>(name.size(), LF_FACESIZE - 1);
        std::copy_n(name.begin(), length, font.elfLogFont.lfFaceName);
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), LF_FULLFACESIZE - 1), font.elfFullName);
        font.elfLogFont.lfWeight = FW_NORMAL;
        font.elfLogFont.lfCharSet = DEFAULT_CHARSET;
        font.elfLogFont.lfPitchAndFamily = entry.monospaced ? FIXED_PITCH : VARIABLE_PITCH;
        metrics.tmWeight = FW_NORMAL;
        metrics.tmCharSet = DEFAULT_CHARSET;
        // The text-metric bit reads the other way round: set for variable pitch.
        metrics.tmPitchAndFamily = static_cast<uint8_t>((entry.monospaced ? 0 : TMPF_FIXED_PITCH) |
                                                        (entry.outline ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
        const DWORD type = entry.outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        answer = callback(&font.elfLogFont, &metrics, type, data);
        if (answer == 0) break;
    }
    return answer;
}

} // namespace host

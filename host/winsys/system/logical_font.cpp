#include "host/winsys/logical_font.h"

#include <cstddef>
#include <cstring>

#include "host/kernel/code_pages.h"

namespace host {

namespace {

template <typename Unit> int32_t nameLength(const Unit* name) {
    int32_t length = 0;
    while (length < LF_FACESIZE - 1 && name[length]) ++length;
    return length;
}

} // namespace

LOGFONTA logFontToAnsi(const LOGFONTW& font) {
    LOGFONTA out{};
    std::memcpy(&out, &font, offsetof(LOGFONTW, lfFaceName));
    const int32_t length = nameLength(font.lfFaceName);
    // The longest start of the face whose bytes fit, never ending inside a surrogate pair.
    char bytes[LF_FACESIZE * 4] = {};
    for (int32_t units = length; units > 0; --units) {
        const char16_t next = units < length ? font.lfFaceName[units] : 0;
        if (next >= 0xDC00 && next <= 0xDFFF) continue;
        int32_t n = WideCharToMultiByte(CP_ACP, 0, font.lfFaceName, units, bytes, sizeof bytes, nullptr, nullptr);
        if (n > 0 && n < LF_FACESIZE) {
            std::memcpy(out.lfFaceName, bytes, static_cast<std::size_t>(n));
            break;
        }
    }
    return out;
}

LOGFONTW logFontFromAnsi(const LOGFONTA& font) {
    LOGFONTW out{};
    std::memcpy(&out, &font, offsetof(LOGFONTA, lfFaceName));
    // Every byte becomes at most one unit, so the name always fits.
    MultiByteToWideChar(CP_ACP, 0, font.lfFaceName, nameLength(font.lfFaceName), out.lfFaceName, LF_FACESIZE - 1);
    return out;
}

} // namespace host

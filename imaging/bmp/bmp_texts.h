#pragma once
// The fixed texts and values of the BMP loader and of the program's own picture container.
#include <cstdint>

#include "drawing/color/color.h"

namespace zt::bmpTexts {

// Extensions of BMP files.
inline constexpr const char16_t* bmpPatterns[] = {u"*.bmp", u"*.dib"};

// Extensions of the container; the fourth is the one whose 32-bit pictures keep an alpha of 0.
inline constexpr const char16_t* containerPatterns[] = {u"*.zpic", u"*.zpc", u"*.zpx", u".zpt", u"*.zpa"};
inline constexpr int32_t transparentExtensionIndex = 3;
inline constexpr char containerMagic[4] = {'Q', 'O', 'B', 'X'};

// The four required properties of a container header.
inline constexpr const char16_t* titleKey = u"title";
inline constexpr const char16_t* widthKey = u"width";
inline constexpr const char16_t* heightKey = u"height";
inline constexpr const char16_t* versionKey = u"version";

// What a payload that gives no picture shows: opaque mid grey, plainly not picture content.
inline constexpr Color placeholderColor = makeColor(128, 128, 128, 255);

} // namespace zt::bmpTexts

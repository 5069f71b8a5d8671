#pragma once
// Typed readers of settings values for skins, sliders, document elements and the document view:
// integer pairs, float vectors, colours and keyword flags taken out of a node's text. A null node
// reads as an empty value, and a value that does not fit gives the default: these never fail.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/vectors.h"
#include "foundation/settings/settings_tree.h"

namespace zt {

struct IntPair {
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const IntPair&) const = default;
};

// "first,second": any other number of fields gives fallback; a field that is not a number gives
// its component of fallback.
IntPair settingIntPair(const SettingsNode* node, IntPair fallback);
// The same with exactly three and four float fields.
Vec3 settingVec3(const SettingsNode* node, Vec3 fallback);
Vec4 settingVec4(const SettingsNode* node, Vec4 fallback);
// A colour text (drawing/color/color_text.h); the triple reads fallback at alpha 255.
Color settingColor(const SettingsNode* node, Color fallback);
RgbTriple settingRgbTriple(const SettingsNode* node, RgbTriple fallback);
// Comma-separated keywords (settingTexts::flagKeywords, compared exactly) set bits 1, 2, 4 and 8;
// other fields are ignored and an empty value gives 0.
uint8_t settingKeywordFlags(const SettingsNode* node);

} // namespace zt

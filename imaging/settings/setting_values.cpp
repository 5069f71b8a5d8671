/*
 * Turns the text of a settings node into numbers, vectors, colours and flag bits. The number
 * readers split the text at commas and check the field count first, so a wrong count gives the
 * whole fallback, while a bad field in a right count replaces just its own component.
 */
#include "imaging/settings/setting_values.h"

#include "drawing/color/color_text.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

// The node's value split at commas, when it has exactly count fields.
bool splitFields(const SettingsNode* node, int32_t count, SplitText& split) {
    SettingsNode::splitValue(node, split, settingTexts::fieldSeparator);
    return split.fieldCount() == count;
}

float fieldFloat(const SplitText& split, int32_t i, float fallback) {
    return static_cast<float>(split.fieldFloat(i, fallback));
}

} // namespace

IntPair settingIntPair(const SettingsNode* node, IntPair fallback) {
    SplitText split;
    // "5,6,7" has three fields and gives fallback as a whole; "5,x" gives 5 and fallback.second.
    if (!splitFields(node, 2, split)) return fallback;
    return {split.fieldInt(0, fallback.first), split.fieldInt(1, fallback.second)};
}

Vec3 settingVec3(const SettingsNode* node, Vec3 fallback) {
    SplitText split;
    if (!splitFields(node, 3, split)) return fallback;
    return {fieldFloat(split, 0, fallback.x), fieldFloat(split, 1, fallback.y), fieldFloat(split, 2, fallback.z)};
}

Vec4 settingVec4(const SettingsNode* node, Vec4 fallback) {
    SplitText split;
    if (!splitFields(node, 4, split)) return fallback;
    return {fieldFloat(split, 0, fallback.x), fieldFloat(split, 1, fallback.y), fieldFloat(split, 2, fallback.z),
            fieldFloat(split, 3, fallback.w)};
}

Color settingColor(const SettingsNode* node, Color fallback) {
    return parseColor(SettingsNode::valueText(node), fallback);
}

RgbTriple settingRgbTriple(const SettingsNode* node, RgbTriple fallback) {
    const Color color = parseColor(SettingsNode::valueText(node), colorFromRgbTriple(fallback, 255));
    // The top byte, alpha, is dropped: 0xFF102030 gives 0x10, 0x20 and 0x30.
    return makeRgbTriple(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
}

uint8_t settingKeywordFlags(const SettingsNode* node) {
    SplitText split;
    SettingsNode::splitValue(node, split, settingTexts::fieldSeparator);
    uint8_t flags = 0;
    for (int32_t i = 0; i < split.fieldCount(); ++i) {
        int32_t start, length;
        split.fieldRange(i, start, length);
        // Keyword k sets bit k, so keywords 0 and 2 give 1 | 4 = 5. Order does not matter, and a
        // repeated keyword changes nothing.
        for (int32_t k = 0; k < settingTexts::flagKeywordCount; ++k)
            if (split.text().compareRangeWithString(start, length, settingTexts::flagKeywords[k]) == 0)
                flags |= static_cast<uint8_t>(1 << k);
    }
    return flags;
}

} // namespace zt

#include "imaging/settings/value_texts.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/fixed_texts.h"
#include "foundation/text/numbers.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

bool isBlank(Char c) {
    return c < 0x100 && texts::settings::blankBytes.contains(static_cast<uint8_t>(c));
}

} // namespace

void assignValueArray(std::vector<uint32_t>& target, const uint32_t* values, int32_t count) {
    ZT_ASSERT(count >= 0 && (count == 0 || values), "value array from " + std::to_string(count) + " values");
    target.assign(values, values + count);
}

void rgbToBytes(uint8_t* buffer, uint32_t value) {
    buffer[0] = static_cast<uint8_t>(value >> 16);
    buffer[1] = static_cast<uint8_t>(value >> 8);
    buffer[2] = static_cast<uint8_t>(value);
}

bool equalsFixedText(const String& text) {
    return text == settingTexts::fixedValueText;
}

String floatText6(double value) {
    return floatToStr(value, settingTexts::floatValueDecimals);
}

void parseTwoIntsAndText(const String& line, int32_t& first, int32_t& second, String& text) {
    // A field exists only where the line reaches: a line no longer than its prefix has none, and
    // the end of the line closes the last field as a colon would.
    const std::size_t end = line.size();
    std::size_t position = settingTexts::twoIntsLinePrefix.size();
    for (int field = 0; field < 3 && position < end; ++field) {
        while (position < end && isBlank(line[position])) ++position;
        if (field == 2) {
            text = line.substr(position);
            return;
        }
        const std::size_t colon = std::min(line.find(settingTexts::twoIntsLineSeparator, position), end);
        (field == 0 ? first : second) = parseIntDefault(line.substr(position, colon - position), 0);
        position = colon + 1;
    }
}

} // namespace zt

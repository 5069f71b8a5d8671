/*
 * Holds the process-wide text service and the base class's default font and width, the width
 * coming from the subclass's measureText.
 */
#include "drawing/text/text_service.h"

#include <utility>

#include "drawing/drawing_constants.h"

namespace zt {

TextService* textService = nullptr;

void TextService::defaultFont(FontSpec& out) {
    out = makeFontSpec(FaceName(builtinFontFace), builtinFontSize, 0, defaultTextColor, defaultTextBackground, true);
}

int32_t TextService::textWidth(const FontSpec& font, const String& text, int32_t start, int32_t count) {
    int32_t leading = 0, trailing = 0;
    return measureText(font, text, start, count, leading, trailing);
}

void stopTextServiceModule() {
    // The pointer is cleared before the object is freed.
    RefCountedObject::free(std::exchange(textService, nullptr));
}

} // namespace zt

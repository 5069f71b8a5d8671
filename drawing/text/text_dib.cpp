/*
 * Counts text sections from construction to destruction in a plain integer without a lock, so one
 * thread must own them.
 */
#include "drawing/text/text_dib.h"

namespace zt {

namespace {

int32_t liveTextDibs = 0;

} // namespace

Ref<TextDib> TextDib::create() {
    return Ref<TextDib>::adopt(new TextDib);
}

TextDib::TextDib() {
    ++liveTextDibs;
}

TextDib::~TextDib() {
    --liveTextDibs;
}

int32_t textDibCount() {
    return liveTextDibs;
}

} // namespace zt

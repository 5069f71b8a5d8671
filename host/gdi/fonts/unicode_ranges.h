#pragma once
// The code points a face maps, read from fontconfig's character set of the face: its pages of
// 256 code points are the bitmaps both coverage queries (GDI's glyph set and the DirectWrite-like
// face's Unicode ranges) are made from.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gdi/fonts/font_face.h"
#include "host/gdi/gdi.h"

namespace host {

struct CodePointRange {
    uint32_t first = 0;
    uint32_t last = 0; // inclusive
    bool operator==(const CodePointRange&) const = default;
};

// Inclusive ranges in ascending order, neighbours merged. Computed once per face.
const std::vector<CodePointRange>& faceCodePointRanges(FontFace& face);
// The face of the font selected into the context; null for no context or a font without a face.
std::shared_ptr<FontFace> selectedFace(HDC dc);

} // namespace host

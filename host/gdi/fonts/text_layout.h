#pragma once
// The one layout of text that extents, drawing and character placement share: bidirectional
// levels and visual order from FriBidi (embeddings, overrides and isolates honoured), the text
// cut into runs of one level, script and font, each run shaped by HarfBuzz in its direction, and
// advances in whole pixels, rounded as the glyphs' own advances are.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/gdi/fonts/font_object.h"

namespace host {

struct LayoutOptions {
    // liga and clig; kerning is always off, as GDI lays plain text out.
    bool ligatures = false;
    // Bidirectional levels and visual order; otherwise every character left to right, in order.
    bool reorder = true;
    // Characters the font lacks come from the face fontconfig prefers for them.
    bool linkFonts = true;
    // A base and its marks form one cluster; otherwise every character its own (unless shaping
    // merges them).
    bool marksWithBase = true;
    // Per code unit: a GCPCLASS that decides the character's direction, 0 for its own; may be
    // shorter than the text or empty.
    std::span<const uint8_t> presetClasses;
    // Fill TextLayout::classes and levels.
    bool perCharacter = false;
    // Fill TextLayout::glyphs; otherwise only the width.
    bool glyphs = true;
    // Take the thread's previous layout when it was of the same text, font and options: text is
    // drawn right after it is measured, and the second shaping would repeat the first.
    bool reuse = false;
};

struct LayoutGlyph {
    uint32_t glyph = 0;
    // Into TextLayout::fonts.
    uint32_t font = 0;
    // The code unit of the cluster's first character.
    uint32_t cluster = 0;
    int32_t advance = 0;
    // From the pen, y up.
    int32_t xOffset = 0, yOffset = 0;
    // False for default-ignorable characters (controls, joiners): zero advance, nothing drawn.
    bool visible = true;
};

struct TextLayout {
    // The font laid out in first, then the faces linked for what it lacks.
    std::vector<std::shared_ptr<SizedFont>> fonts;
    // In visual order, left to right; the glyphs of a cluster stand together.
    std::vector<LayoutGlyph> glyphs;
    // Per code unit, when asked for: the GCPCLASS of its bidirectional type (latin 1, right to
    // left 2, local number 4, latin number 5, anything else 3), or its preset class; and the
    // embedding level it was laid out at.
    std::vector<uint8_t> classes;
    std::vector<uint8_t> levels;
    // The sum of the advances.
    int64_t width = 0;
};

// font must have a face.
TextLayout layoutText(const FontObject& font, const char16_t* text, std::size_t count,
                      const LayoutOptions& options = {});

} // namespace host

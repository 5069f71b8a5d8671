#pragma once
// The one way shaped text calls GDI's character placement: the result arrays are made here, in
// the sizes and with the fill values the caller's mask asks for, and a failed placement still
// leaves something to lay out with: every character its own glyph in logical order, advanced by
// the glyph's ABC widths.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"
#include "host/gdi/fonts.h"

namespace zt {

// The arrays a placement may fill (bits of the mask).
constexpr uint32_t placeOutString = 1;
constexpr uint32_t placeOrder = 2;
constexpr uint32_t placeAdvances = 4;
constexpr uint32_t placeCarets = 8;
constexpr uint32_t placeClasses = 16;
constexpr uint32_t placeGlyphs = 32;

// Shaped text lays lines out with GCP_CLASSIN, GCP_DIACRITIC, GCP_LIGATE, GCP_GLYPHSHAPE and
// GCP_REORDER; glyph information asks the same without GCP_CLASSIN.
constexpr host::DWORD layoutPlacementFlags = 0x80132;
constexpr host::DWORD glyphInfoPlacementFlags = 0x132;
constexpr uint32_t orderRunsMask = placeOrder | placeClasses | placeGlyphs;
constexpr uint32_t placeRunMask = placeOrder | placeAdvances | placeClasses | placeGlyphs;

// A placement record with its arrays. The record's pointers lead into the vectors, so it is
// neither copied nor moved.
struct CharacterPlacement {
    host::GCP_RESULTSW results{};
    std::vector<char16_t> outString; // count units, zeroed
    std::vector<host::UINT> order;   // count + 1, -1
    std::vector<int32_t> dx;         // count + 1, -1
    std::vector<int32_t> carets;     // count, zeroed
    std::vector<char> classes;       // count, zeroed
    std::vector<char16_t> glyphs;    // count, zeroed
    // The characters placed: the room the call was given in every glyph array.
    int32_t count = 0;

    CharacterPlacement() = default;
    CharacterPlacement(const CharacterPlacement&) = delete;
    CharacterPlacement& operator=(const CharacterPlacement&) = delete;

    // The glyphs made: the record's count, never more than the arrays hold.
    int32_t glyphCount() const;
};

// Places count characters of text with the font selected into dc; answers whether
// GetCharacterPlacementW succeeded. When it failed, the order is the identity, the glyphs are the
// characters' own (GGI_MARK_NONEXISTING_GLYPHS) and the advances their glyphs' a + b + c (0 when
// the ABC widths cannot be had).
bool characterPlacement(CharacterPlacement& out, host::HDC dc, const Char* text, int32_t count, host::DWORD flags,
                        uint32_t mask);

} // namespace zt

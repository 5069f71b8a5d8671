#pragma once
// The logical-font record in its wide and single-byte forms, with the values its fields take.
// GDI makes fonts from it; the window system reports its own fonts (the non-client metrics) in it.
#include <cstdint>

#include "host/winsys/types.h"

namespace host {

constexpr int32_t LF_FACESIZE = 32;

// Weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// Character sets.
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;

// Precisions and qualities.
constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t PROOF_QUALITY = 2;

// lfHeight below 0 asks for a character height (the em) of -lfHeight pixels, above 0 for a cell
// height (ascent plus descent); 0 for the default size. The wide form holds the face in UTF-16,
// the single-byte form in the system's 8-bit code page.
template <typename Char> struct LogFont {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    Char lfFaceName[LF_FACESIZE];
};
using LOGFONTW = LogFont<char16_t>;
using LOGFONTA = LogFont<char>;
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(LOGFONTA) == 60);

// Between the two forms through the system code page. A face that does not fit is cut before
// the first character that would not fit whole; the name always ends in a zero.
LOGFONTA logFontToAnsi(const LOGFONTW& font);
LOGFONTW logFontFromAnsi(const LOGFONTA& font);

} // namespace host

#pragma once
// Fonts and text in GDI's shape: logical fonts made into font objects, the text and outline
// metrics of the font selected into a context, character and glyph widths, text extents,
// character placement, and text drawn into memory contexts. Faces come from fontconfig, outlines
// from FreeType; measurements are of unhinted outlines, rounded to whole pixels. Text is laid out
// once for all of these: bidirectional levels and order from FriBidi, each run shaped by HarfBuzz.
#include <cstdint>

#include "host/gdi/gdi.h"
#include "host/winsys/logical_font.h"

namespace host {

using HFONT = uintptr_t;

// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable-pitch font.
constexpr uint8_t TMPF_FIXED_PITCH = 0x01;
constexpr uint8_t TMPF_VECTOR = 0x02;
constexpr uint8_t TMPF_TRUETYPE = 0x04;
constexpr uint8_t TMPF_DEVICE = 0x08;
// The family in the high nibble.
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;

// Background modes.
constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

// ExtTextOutW options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// GetCharacterPlacementW flags.
constexpr DWORD GCP_REORDER = 0x0002;
constexpr DWORD GCP_USEKERNING = 0x0008;
constexpr DWORD GCP_GLYPHSHAPE = 0x0010;
constexpr DWORD GCP_LIGATE = 0x0020;
constexpr DWORD GCP_DIACRITIC = 0x0100;
constexpr DWORD GCP_ERROR = 0x8000;
constexpr DWORD GCP_CLASSIN = 0x00080000;
constexpr DWORD GCP_MAXEXTENT = 0x00100000;

// Character classes of GCP_RESULTSW::lpClass.
constexpr uint8_t GCPCLASS_LATIN = 1;
constexpr uint8_t GCPCLASS_HEBREW = 2;
constexpr uint8_t GCPCLASS_ARABIC = 2;
constexpr uint8_t GCPCLASS_NEUTRAL = 3;
constexpr uint8_t GCPCLASS_LOCALNUMBER = 4;
constexpr uint8_t GCPCLASS_LATINNUMBER = 5;
constexpr uint8_t GCPCLASS_LATINNUMERICTERMINATOR = 6;
constexpr uint8_t GCPCLASS_LATINNUMERICSEPARATOR = 7;
constexpr uint8_t GCPCLASS_NUMERICSEPARATOR = 8;

// GetGlyphIndicesW: a missing character gives 0xFFFF instead of glyph 0.
constexpr DWORD GGI_MARK_NONEXISTING_GLYPHS = 0x0001;

// otmfsSelection bits.
constexpr UINT OTM_ITALIC = 0x01;
constexpr UINT OTM_UNDERSCORE = 0x02;
constexpr UINT OTM_STRIKEOUT = 0x10;
constexpr UINT OTM_BOLD = 0x20;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct ABC {
    int32_t abcA;
    UINT abcB;
    int32_t abcC;
};

// The wide form gives the characters in UTF-16, the single-byte form as bytes of the system code
// page.
template <typename Char> struct TextMetric {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    Char tmFirstChar;
    Char tmLastChar;
    Char tmDefaultChar;
    Char tmBreakChar;
    uint8_t tmItalic;
    uint8_t tmUnderlined;
    uint8_t tmStruckOut;
    uint8_t tmPitchAndFamily;
    uint8_t tmCharSet;
};
using TEXTMETRICW = TextMetric<char16_t>;
using TEXTMETRICA = TextMetric<uint8_t>;
static_assert(sizeof(TEXTMETRICW) == 60);
static_assert(sizeof(TEXTMETRICA) == 56);

struct PANOSE {
    uint8_t bFamilyType;
    uint8_t bSerifStyle;
    uint8_t bWeight;
    uint8_t bProportion;
    uint8_t bContrast;
    uint8_t bStrokeVariation;
    uint8_t bArmStyle;
    uint8_t bLetterform;
    uint8_t bMidline;
    uint8_t bXHeight;
};

// Metrics of an outline font at the selected size. The four name fields hold the byte offsets,
// from the start of the record, of the names GetOutlineTextMetrics writes behind it.
template <typename TextMetric, typename Name> struct OutlineTextMetric {
    UINT otmSize;
    TextMetric otmTextMetrics;
    uint8_t otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int32_t otmsCharSlopeRise;
    int32_t otmsCharSlopeRun;
    int32_t otmItalicAngle; // tenths of a degree
    UINT otmEMSquare;
    int32_t otmAscent;
    int32_t otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int32_t otmMacAscent;
    int32_t otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int32_t otmsStrikeoutPosition;
    int32_t otmsUnderscoreSize;
    int32_t otmsUnderscorePosition; // the top of the underline, negative below the baseline
    Name* otmpFamilyName;
    Name* otmpFaceName;
    Name* otmpStyleName;
    Name* otmpFullName;
};
using OUTLINETEXTMETRICW = OutlineTextMetric<TEXTMETRICW, char16_t>;
using OUTLINETEXTMETRICA = OutlineTextMetric<TEXTMETRICA, char>;
static_assert(sizeof(OUTLINETEXTMETRICW) == 232);
static_assert(sizeof(OUTLINETEXTMETRICA) == 232);

// A font object for the record. A face fontconfig does not know still gives a font (the closest
// it has); so does a machine without fonts, whose font measures and draws nothing. Sizes are
// capped at 16 384 pixels per em.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// SelectObject (gdi.h) selects a font into any context and answers the previous one; every
// context starts with a stock font. DeleteObject fails for a font still selected somewhere.

// The metrics of the selected font; FALSE (and a zeroed record) when it has no face.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// With size 0 or no record: the bytes the record and its names need. Otherwise fills at most
// size bytes (the names only when they fit whole) and answers the bytes written. 0 when the
// font has no outlines or size is below the record.
UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics);
UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics);
// A: the ink's left edge from the pen (floor), B: the ink's width in whole pixels, C: the
// rest of the advance (negative when the ink reaches past it). An empty glyph has A = B = 0.
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
// The same by glyph index: count glyphs from first, or the count indices of glyphs when given.
BOOL GetCharABCWidthsI(HDC dc, UINT first, UINT count, const WORD* glyphs, ABC* widths);
// cx: the sum of the glyphs' rounded advances; cy: the font's height. Laid out as plain text is
// drawn (ligatures and kerning off, joining and other required forms kept), characters the font
// lacks measured in the face fontconfig prefers for them, as GDI's font linking does.
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int32_t count, SIZE* size);

// The selected font's glyph of each code unit (surrogates have none); a missing one is 0, or
// 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS. Answers count, or GDI_ERROR.
DWORD GetGlyphIndicesW(HDC dc, const char16_t* text, int32_t count, WORD* glyphs, DWORD flags);

struct GCP_RESULTSW {
    DWORD lStructSize;
    char16_t* lpOutString; // the characters in display order
    UINT* lpOrder;         // per character: the index in lpGlyphs of its cluster's first glyph
    int32_t* lpDx;         // per glyph in display order: its advance
    int32_t* lpCaretPos;   // per character: the x of its leading edge
    char* lpClass;         // per glyph in display order: the GCPCLASS of its first character
    char16_t* lpGlyphs;    // the glyphs in display order
    UINT nGlyphs;          // on entry the room in the glyph arrays, on return the glyphs made
    int32_t nMaxFit;
};
static_assert(sizeof(GCP_RESULTSW) == 64);

// Shapes the text in the selected font alone (a character it lacks is glyph 0, as is its
// default character), with kerning off. Flags: GCP_REORDER (bidirectional levels and display
// order; without it the text stays in logical order, left to right), GCP_GLYPHSHAPE (always),
// GCP_LIGATE (ligatures on), GCP_DIACRITIC (marks stay in their base's cluster), GCP_CLASSIN
// (lpClass holds a class per character; non-zero ones decide the character's direction and are
// answered as its class, zero ones are computed) and GCP_ERROR (no effect); any other flag fails.
// Each array may be null. Every bidirectional control yields one glyph of zero advance. Fails
// (0, nothing written) when the text needs more glyphs than nGlyphs; otherwise answers the width
// (the sum of lpDx) in the low word and the font's height in the high word.
DWORD GetCharacterPlacementW(HDC dc, const char16_t* text, int32_t count, int32_t maxExtent, GCP_RESULTSW* results,
                             DWORD flags);

// A range of characters of a glyph set: wcLow and the cGlyphs characters after it.
struct WCRANGE {
    char16_t wcLow;
    uint16_t cGlyphs;
};
// The record GetFontUnicodeRanges writes: cbThis bytes with cRanges ranges from ranges[0] on.
struct GLYPHSET {
    DWORD cbThis;
    DWORD flAccel;
    DWORD cGlyphsSupported;
    DWORD cRanges;
    WCRANGE ranges[1];
};
static_assert(sizeof(GLYPHSET) == 20);
// The characters of the Basic Multilingual Plane the selected font maps, as GDI reports them
// (fontconfig's character set of its face). Without a record: the bytes it needs. With one: fills
// that many bytes (the caller makes room as the size query said) and answers them. 0 for a
// context without a font face.
DWORD GetFontUnicodeRanges(HDC dc, GLYPHSET* glyphSet);

// Colours and background mode of text; each answers the previous value (CLR_INVALID or 0 for a
// handle of no context). Contexts start with black text on an opaque white background.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int32_t SetBkMode(HDC dc, int32_t mode);
int32_t GetBkMode(HDC dc);

// Draws count characters with the cell's top-left at (x, y) and the baseline at y + ascent. Grey
// coverage blends each channel toward the text colour; a 32-bit pixel keeps its alpha byte. With
// background mode OPAQUE the cell is filled first, with ETO_OPAQUE the rectangle. ETO_CLIPPED
// keeps the drawing inside the rectangle. Underline and strike-out follow the font. Only memory
// contexts have pixels; FALSE for other contexts, spacing arrays and other options.
BOOL ExtTextOutW(HDC dc, int32_t x, int32_t y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const int32_t* dx);

// GetGlyphOutlineW formats and flags.
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_NATIVE = 2;
constexpr UINT GGO_BEZIER = 3;
constexpr UINT GGO_GLYPH_INDEX = 0x0080;
constexpr UINT GGO_UNHINTED = 0x0100;
// Polygon and curve record types of outline buffers.
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1;
constexpr WORD TT_PRIM_QSPLINE = 2;
constexpr WORD TT_PRIM_CSPLINE = 3;

// 16.16 fixed point: value + fract / 65536.
struct FIXED {
    WORD fract;
    int16_t value;
};
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};
struct POINTFX {
    FIXED x;
    FIXED y;
};
struct TTPOLYGONHEADER {
    DWORD cb; // the polygon's bytes, header included
    DWORD dwType;
    POINTFX pfxStart;
};
struct TTPOLYCURVE {
    WORD wType;
    WORD cpfx;
    POINTFX apfx[1];
};
static_assert(sizeof(POINTFX) == 8);
static_assert(sizeof(TTPOLYGONHEADER) == 16);
static_assert(sizeof(TTPOLYCURVE) == 12);

struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin; // the ink box's top left from the pen, y up
    int16_t gmCellIncX;
    int16_t gmCellIncY;
};
static_assert(sizeof(GLYPHMETRICS) == 20);

// The outline of a character of the selected font (a glyph index with GGO_GLYPH_INDEX), in
// pixels with y up, mapped by the matrix (x' = eM11 x + eM21 y, y' = eM12 x + eM22 y), the
// synthetic bold and slant of the font applied. GGO_NATIVE gives lines and TrueType quadratic
// splines (on-curve points between two controls implied), GGO_BEZIER lines and cubic Beziers;
// each contour is a TTPOLYGONHEADER and its TTPOLYCURVE records, closed back to its start (a
// closing curve ends there, a closing line is implied). Outlines are always unhinted, so
// GGO_UNHINTED changes nothing. Without a buffer (or size 0): the bytes the outline needs, 0 for
// a glyph without contours. With one: the bytes written, or GDI_ERROR when it is too small.
// GDI_ERROR too for other formats, no matrix, no font face or a glyph the face does not have.
// metrics (required) gets the ink box and the advance mapped by the matrix; a glyph without ink
// reports a 1 x 1 box at the pen, as GDI does.
DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                       const MAT2* matrix);

// Whether the configuration has an outline font of the family (fontconfig's comparison: case and
// blanks ignored), so that asking for it does not give a substitute.
bool isFontFamilyInstalled(const char16_t* family);

// Makes fonts come from the fontconfig configuration in file alone (nothing of the machine's own);
// the fonts made so far stay as they are. False when the file cannot be read. Without a call, the
// user's configuration is loaded on first use.
bool useFontConfiguration(const char* file);

} // namespace host

#pragma once
// The fixed values and texts that the drawing code chooses for itself, kept together.
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "foundation/core/types.h"

namespace zt {

// The colour that stands for no colour: alpha 0, every colour bit 0. Parsers answer it by
// default, and loaders write it into fully transparent pixels.
constexpr Color transparentColor = 0x00000000;

// The style words of the font text form, in bit order (bold 1, italic 2, underline 4,
// strike-out 8). The first word is bare; every later one follows a comma and a blank, which the
// reader skips as it skips leading blanks.
constexpr int fontStyleWordCount = 4;
constexpr const Char* fontStyleWords[fontStyleWordCount] = {u"bold", u"italic", u"underline", u"strikeout"};
constexpr const Char* fontStyleFollowingWordPrefix = u", ";
// Between the face and the style words.
constexpr Char fontTextSeparator = u':';
// Between the style words, as the reader cuts them.
constexpr Char fontStyleListSeparator = u',';

} // namespace zt

namespace zt {

// The band around zero within which a divisor counts as zero. Determinants of bases that map a
// picture of thousands of pixels into a single pixel still lie outside it.
constexpr double nonZeroLowerBound = -1.0e-9;
constexpr double nonZeroUpperBound = 1.0e-9;

// What operations write when a result is empty; emptiness itself is always the rule.
constexpr RectF emptyRectF{0, 0, 0, 0};
constexpr Rect emptyRect{0, 0, 0, 0};
// The left and top of the rectangle of a size.
constexpr Vec2 sizeRectOrigin{0, 0};

// The inverse a singular 2D basis keeps: every point then maps to (0, 0), finite, instead of
// coordinates blown up by a near-zero determinant.
constexpr double singularBasisInverse = 0.0;

// 16.16 positions: x * 65536 - 1/2 rounded to nearest is the floor of x * 65536 (one less when
// that is an odd integer), so the integer part is the sample at or below the position and the
// low 16 bits are the weight of the next one; rounding never pushes a position past its sample.
constexpr float fixedPointScale = 65536.0f;
constexpr float fixedPointOffset = 0.5f;

} // namespace zt

namespace zt {

// Transformed pictures. A cell's classification starts from limits beyond every coordinate; the
// quad's edges pull them in.
constexpr float classifyLeftStart = -std::numeric_limits<float>::max();
constexpr float classifyRightStart = std::numeric_limits<float>::max();
// Stretch weights are rint(fraction x 65536 - this): an exact half rounds toward the left (or
// upper) sample, and a position a hair short of a whole source step still weighs 65536, so the
// last target column lands on the last source column exactly.
constexpr double stretchWeightOffset = 1.0 / 256;

} // namespace zt

namespace zt {

// Path text: the characters skipped between tokens, and those a number token is made of (the
// comma after a number is handled on its own).
constexpr std::string_view pathSeparatorChars = " \t\r\n";
constexpr std::string_view pathNumberChars = "0123456789+-.eE";
// Where the current and previous points of a path text start.
constexpr Vec2 pathDataStartPoint{0, 0};

} // namespace zt

namespace zt {

// Text sizes are in points: pixels = DPI x points x this factor (both ways of the font-record
// conversion).
constexpr double pointsToPixels = 1.0 / 72;
// The face of every built-in font: fontconfig's generic sans, so the user's configuration picks
// it. It is also what a face name too long for a logical font becomes.
constexpr const Char* builtinFontFace = u"sans-serif";
// Points, of the message font when the system cannot tell it and of the text service's default.
constexpr float builtinFontSize = 9;
// The text service's default colours: black on white.
constexpr RgbTriple defaultTextColor{0, 0, 0};
constexpr RgbTriple defaultTextBackground{255, 255, 255};
// Rendered text stays in DIB sections while at most this many are alive.
constexpr int32_t maxLiveTextDibs = 200;

// Rasterizer. Path points are clamped to this magnitude after the point transform, so that every
// product the flattening and stroking form stays finite; it is half the range of the sixteenths
// below, so that stroke offsets and curve points around a clamped point still convert.
constexpr float rasterPointLimit = 33554432.0f; // 2^25
// Coordinates beyond these bounds convert to the saturated sixteenths +-0x7FFFFFFF; within them
// v * 16 lies within +-(2^30 - 64), the largest float below 2^26 times 16.
constexpr float subpixelLowerBound = -67108860.0f;
constexpr float subpixelUpperBound = 67108860.0f;
// Crossings are taken at the centre of each sub-scanline.
constexpr double subpixelSampleOffset = 0.5;
// The dx of an edge of height 0 (such an edge is dropped as soon as it is made).
constexpr float zeroHeightEdgeDx = 0.0f;
// Curves are split until a chord is shorter than this in both axes (pixels); a stroke's offset is
// strokeWidth / chordTolerance to each side, so 2 makes a stroke strokeWidth wide.
constexpr float chordTolerance = 2.0f;
// Curves are split no finer than this parameter step: at most 1024 lines per curve, which keeps
// the depth budget of 32 out of reach.
constexpr float minFlatteningInterval = 1.0f / 1024;
// Narrower strokes draw nothing: both offsets would round to the same sixteenth.
constexpr double minStrokeWidth = 1.0 / 16;
// Opaque black.
constexpr Color defaultPaintColor = 0xFF000000;

// The box renderer draws a box square and directly when its corner radius and the fractional
// part of its border width are below these (unscaled units): at scales up to 4 the difference
// stays below one sixteenth of a pixel, the rasterizer's finest step.
constexpr float squareBoxRadiusThreshold = 1.0f / 64;
constexpr float wholeBorderTolerance = 1.0f / 64;

} // namespace zt

namespace zt {

// Draw transforms: where a reset one puts a picture and how it maps its pixel steps.
constexpr Vec2 zeroTranslation{0, 0};
constexpr Vec2 identityAxisX{1, 0};
constexpr Vec2 identityAxisY{0, 1};
// Matrix terms within this of 0 (off the diagonal) or of 1 (on it) count as exactly that when a
// transform is classified; well below a pixel's error across the largest pictures drawn.
constexpr double transformKindEpsilon = 1.0e-6;
// Opacity 1 maps to this blend level; at 256 and above a picture is drawn with its own alpha,
// or copied when it has none.
constexpr float opacityScale = 256;

// Where every paint cycle starts the painter's origin.
constexpr PixelPoint paintStartOrigin{0, 0};
// Font extents answered when no text service is running: the built-in 9-point face at 96 DPI.
constexpr int32_t fallbackFontAscent = 12;
constexpr int32_t fallbackFontDescent = 3;
constexpr int32_t fallbackFontHeight = 15;

} // namespace zt

namespace zt {

// The classes of the Unicode character table. Unassigned code points, surrogates and private use
// are class 0; letters 1 (every cased character among them); combining marks 2 (nonspacing,
// spacing and enclosing). The other five: decimal digits; other numbers (letter numbers such as
// Roman numerals, and the rest); punctuation; symbols; separators together with the control and
// format characters.
constexpr uint8_t unicodeUnassigned = 0;
constexpr uint8_t unicodeLetter = 1;
constexpr uint8_t unicodeMark = 2;
constexpr uint8_t unicodeDigit = 3;
constexpr uint8_t unicodeOtherNumber = 4;
constexpr uint8_t unicodePunctuation = 5;
constexpr uint8_t unicodeSymbol = 6;
constexpr uint8_t unicodeSeparator = 7;

} // namespace zt

namespace zt {

// Font fallback. Coverage and glyph tests need a face with text metrics; one whose metrics cannot
// be read stands for '?' and GDI's glyph 3.
constexpr int32_t fallbackDefaultChar = u'?';
constexpr int32_t fallbackDefaultGlyph = 3;
// The libraries GDI's optional text entry points and the DirectWrite-like factory come from.
constexpr const Char* gdiLibraryName = u"gdi32";
constexpr const Char* directWriteLibraryName = u"dwrite";
// The fallback faces are registered at this size (points) and style 0.
constexpr float fallbackTemplateSize = 12;
// The fitted size starts from the requested size's logical height: -round(dpi x (size + offset)
// / divisor) pixels, and tries no more than this many pixels.
constexpr double fittedSizeOffset = 0;
constexpr double fittedSizeDivisor = 72;
constexpr int64_t fittedSizeMaxPixels = 256;
// The DPI a fitted size is measured at when the screen cannot tell.
constexpr int32_t fittedSizeFallbackDpi = 96;
// The face-name index's buckets.
constexpr int32_t fallbackIndexBuckets = 251;
// Logged for a fallback face fontconfig does not list: asking for it would give a substitute
// that repeats another entry of the list.
constexpr const Char* fallbackFaceMissingLog = u"Font fallback: face not installed, left out: ";

// The fallback face tables, by Windows version class. Classes 13 and later take the current list:
// the general faces, then the East Asian ones with those of the user's language first. Classes 11
// and 12 take the older general list and the first East Asian set, class 10 the second; older
// classes the general list alone.
constexpr int32_t currentFaceListClass = 13;
constexpr int32_t firstEastAsianClassLow = 11;
constexpr int32_t firstEastAsianClassHigh = 12;
constexpr int32_t secondEastAsianClass = 10;

constexpr const Char* currentGeneralFaces[] = {
    u"DejaVu Sans", u"Noto Sans", u"DejaVu Sans Mono", u"Noto Sans Arabic", u"Noto Sans Hebrew", u"Noto Sans Symbols2",
};

// The primary languages whose East Asian faces come first; any other language prefers the faces
// marked for it.
constexpr uint32_t languageChinese = 4;
constexpr uint32_t languageJapanese = 17;
constexpr uint32_t languageKorean = 18;
constexpr uint8_t prefersChinese = 1;
constexpr uint8_t prefersJapanese = 2;
constexpr uint8_t prefersKorean = 4;
constexpr uint8_t prefersOther = 8;

struct EastAsianFace {
    const Char* face;
    uint8_t preferredBy;
};
constexpr EastAsianFace currentEastAsianFaces[] = {
    {u"Noto Sans CJK SC", prefersChinese},
    {u"Noto Sans CJK TC", prefersChinese},
    {u"Noto Sans CJK JP", prefersJapanese | prefersOther},
    {u"Noto Sans CJK KR", prefersKorean},
    {u"Droid Sans Fallback", prefersChinese | prefersOther},
    {u"WenQuanYi Zen Hei", prefersChinese},
    {u"IPAGothic", prefersJapanese},
    {u"IPAPGothic", prefersJapanese},
    {u"NanumGothic", prefersKorean},
};

constexpr const Char* olderGeneralFaces[] = {
    u"DejaVu Sans",     u"DejaVu Serif",   u"DejaVu Sans Mono",  u"Liberation Sans",    u"Liberation Serif",
    u"Liberation Mono", u"FreeSans",       u"FreeSerif",         u"FreeMono",           u"Noto Sans",
    u"Noto Serif",      u"Noto Sans Mono", u"Noto Sans Symbols", u"Noto Sans Symbols2",
};
constexpr const Char* firstEastAsianFaces[] = {
    u"Noto Sans CJK SC",  u"Noto Sans CJK TC",  u"Noto Sans CJK JP",  u"Noto Sans CJK KR",    u"Noto Serif CJK SC",
    u"Noto Serif CJK TC", u"Noto Serif CJK JP", u"Noto Serif CJK KR", u"Droid Sans Fallback",
};
constexpr const Char* secondEastAsianFaces[] = {
    u"Droid Sans Fallback", u"WenQuanYi Zen Hei", u"WenQuanYi Micro Hei", u"IPAGothic", u"IPAMincho",
    u"IPAPGothic",          u"NanumGothic",       u"NanumMyeongjo",       u"UnDotum",
};

} // namespace zt

namespace zt {

// Shaped text. A line font of this size or less (points) takes the default size instead.
constexpr float shapedTextMinimumSize = 0;
constexpr float shapedTextDefaultSize = builtinFontSize;
// Runs that no face covers are drawn in the built-in face and measured as this many replacement
// characters, one per code unit.
constexpr const Char* uncoveredRunFace = builtinFontFace;
constexpr Char uncoveredRunCharacter = 0xFFFD;
// The Windows version classes on which the paint bounds of shaped text reach one pixel further
// right: none, GDI's ink stays inside the measured box everywhere we run.
constexpr std::array<int32_t, 0> shapedPaintPixelClasses{};

} // namespace zt

namespace zt {

// Glyph outlines. Our own outline call measures the ABC widths from the same outlines, so fitting
// would only move them by rounding: it is off unless asked for. Fitting leaves an outline alone
// within a 64th of a pixel of its box.
constexpr bool fitGlyphOutlinesDefault = false;
constexpr float glyphFitTolerance = 1.0f / 64;
// Bars of fonts without outline metrics: the underline half the descent below the baseline and a
// quarter of it thick, the strike-out halfway between the descent and the ascent.
constexpr float estimatedBarPositionFactor = 0.5f;
constexpr float estimatedBarThicknessFactor = 0.25f;

} // namespace zt

namespace zt {

// Text blocks. Line origins start one pixel in from the picture's edge, the margin that the two
// pixels measure adds leave on each side; no side is smaller.
constexpr float textBlockMargin = 1;
// lineMetrics starts from no size, and its maxima (and line origins' x) from 0.
constexpr Vec2 lineMetricsStartSize{0, 0};
constexpr float lineMetricsStartMaximum = 0;
// Line spacing is a fraction of the line height.
constexpr float lineSpacingDivisor = 1;
constexpr float centringFactor = 0.5f;
// Every line box starts from all zeros.
constexpr int32_t lineBoxStartValue = 0;
// The default font of text blocks, which the toolkit reads: the built-in face and size, black
// on white, transparent.
constexpr RgbTriple textBlockTextColor{0, 0, 0};
constexpr RgbTriple textBlockBackgroundColor{255, 255, 255};

} // namespace zt

#pragma once
// The fixed values and texts that the drawing code chooses for itself, kept together.
#include <cstdint>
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

#include "drawing/geometry/path_data.h"

#include <charconv>
#include <string>

#include "drawing/drawing_constants.h"

namespace zt {

namespace {

constexpr ByteSet separators = ByteSet::of(pathSeparatorChars);
constexpr ByteSet numberChars = ByteSet::of(pathNumberChars);

int32_t textLength(const String& text) {
    return static_cast<int32_t>(text.size());
}

// The characters start..end - 1 (1-based) as a float, read the same in every locale. Returns 0,
// or, leaving value as it was, the 1-based index within the token of the first character that
// does not belong to the number; a token that holds no number at all, or one outside the float
// range (too large, or so small that it would read as zero), fails at its first character. The
// token is all number characters, so narrowing it loses nothing.
int32_t convertPathNumber(const String& text, int32_t start, int32_t end, float& value) {
    std::string token(text.begin() + (start - 1), text.begin() + (end - 1));
    // from_chars takes no '+', which the number syntax allows once in front.
    size_t sign = token[0] == '+' ? 1 : 0;
    if (sign && token.size() > 1 && token[1] == '-') return 2;
    const char* first = token.data() + sign;
    const char* last = token.data() + token.size();
    float number;
    const auto [stop, error] = std::from_chars(first, last, number, std::chars_format::general);
    if (error != std::errc()) return 1;
    if (stop != last) return static_cast<int32_t>(stop - token.data()) + 1;
    value = number;
    return 0;
}

enum class Components { both, xOnly, yOnly };

struct PathLetter {
    char letter;
    int32_t count;
    Components components;
    bool smooth;
};

// Upper case letters; their lower-case forms take relative coordinates.
constexpr PathLetter pathLetters[] = {
    {'M', pathMoveTo, Components::both, false},      {'L', pathLineTo, Components::both, false},
    {'H', pathLineTo, Components::xOnly, false},     {'V', pathLineTo, Components::yOnly, false},
    {'Q', pathQuadraticTo, Components::both, false}, {'C', pathCubicTo, Components::both, false},
    {'S', pathCubicTo, Components::both, true},      {'T', pathQuadraticTo, Components::both, true},
    {'Z', pathClose, Components::both, false},
};

const PathLetter* findPathLetter(Char c) {
    const Char upper = c >= 'a' && c <= 'z' ? static_cast<Char>(c - ('a' - 'A')) : c;
    for (const PathLetter& entry : pathLetters)
        if (entry.letter == upper) return &entry;
    return nullptr;
}

bool isRelativeLetter(Char letter) {
    return letter >= 'a' && letter <= 'z';
}

bool startsRepetition(Char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}

} // namespace

int32_t skipCharSet(const String& text, const ByteSet& set, int32_t pos) {
    const int32_t length = textLength(text);
    if (pos < 1) pos = 1;
    while (pos <= length && text[pos - 1] < 256 && set.contains(static_cast<uint8_t>(text[pos - 1]))) ++pos;
    return pos;
}

bool readPathNumber(const String& text, int32_t& pos, float& value) {
    const int32_t start = skipCharSet(text, separators, pos);
    pos = start;
    const int32_t end = skipCharSet(text, numberChars, start);
    if (end == start) return false;
    const int32_t bad = convertPathNumber(text, start, end, value);
    if (bad != 0) {
        pos = start + bad - 1;
        return false;
    }
    pos = skipCharSet(text, separators, end);
    if (pos <= textLength(text) && text[pos - 1] == ',') ++pos;
    return true;
}

bool readPathPair(const String& text, int32_t& pos, Vec2& value) {
    return readPathNumber(text, pos, value.x) && readPathNumber(text, pos, value.y);
}

int32_t parsePathData(const String& text, Path& path, int32_t chainRelative) {
    const int32_t length = textLength(text);
    int32_t pos = 1;
    Char letter = 0;
    int32_t count = pathMoveTo;
    bool smoothPending = false;
    bool moveRequired = true;
    Vec2 current = pathDataStartPoint, previous = pathDataStartPoint, origin = pathDataStartPoint;
    for (;;) {
        pos = skipCharSet(text, separators, pos);
        if (pos > length) return 0;
        Components components = Components::both;
        const Char c = text[pos - 1];
        ++pos;
        if (const PathLetter* command = findPathLetter(c)) {
            if (command->smooth) {
                // Only a curve or a line before it has a point to reflect.
                if (count < pathLineTo || count > pathCubicTo) return pos;
                smoothPending = true;
            }
            letter = c;
            count = command->count;
            components = command->components;
        } else {
            // More numbers repeat the last command; after a move they are lines.
            --pos;
            if (moveRequired || !startsRepetition(c)) return pos;
            if (count == pathMoveTo) {
                count = pathLineTo;
                letter = letter == 'm' ? 'l' : 'L';
            }
        }
        if (moveRequired) {
            if (count != pathMoveTo) return pos;
            moveRequired = false;
        }
        if (count == pathClose) {
            moveRequired = true;
            continue;
        }

        const bool relative = isRelativeLetter(letter);
        const bool readX = components != Components::yOnly, readY = components != Components::xOnly;
        const int32_t points = count > 1 ? count : 1;
        origin = current;
        for (int32_t k = 0; k < points; ++k) {
            if (smoothPending) {
                // The previous control point reflected about the current point.
                current = {current.x * 2 - previous.x, current.y * 2 - previous.y};
                previous = origin;
                smoothPending = false;
            } else {
                previous = current;
                const bool read = readX && readY ? readPathPair(text, pos, current)
                                  : readX        ? readPathNumber(text, pos, current.x)
                                                 : readPathNumber(text, pos, current.y);
                if (!read) return pos;
                if (relative) {
                    if (readX) current.x += origin.x;
                    if (readY) current.y += origin.y;
                }
                if (chainRelative > 0) {
                    if (readX) origin.x = current.x;
                    if (readY) origin.y = current.y;
                }
            }
            addPathElement(path, current.x, current.y, count - k);
        }
    }
}

} // namespace zt

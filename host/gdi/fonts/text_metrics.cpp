// The metric calls of fonts.h: text and outline metrics, ABC widths and text extents of the font
// selected into a context.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "host/gdi/fonts/font_object.h"
#include "host/gdi/fonts/text_layout.h"
#include "host/kernel/code_pages.h"
#include "host/kernel/errors.h"

namespace host {

namespace {

// Set style flags are reported as 255 rather than 1, so callers should test them for non-zero.
constexpr uint8_t nonZeroFlag = 255;

// Being monospaced outranks the PANOSE kind, so a fixed-width text face is FF_MODERN whatever its
// serifs. For other text faces the serif style decides: {2, 11} gives FF_SWISS, {2, 4} gives
// FF_ROMAN, and 0 or 1 gives FF_DONTCARE.
uint8_t familyBits(const FaceFacts& f) {
    enum : uint8_t { latinText = 2, script = 3, decorative = 4, pictorial = 5, monospacedProportion = 9 };
    const uint8_t kind = f.panose[0], serif = f.panose[1];
    if (f.monospaced || (kind == latinText && f.panose[3] == monospacedProportion)) return FF_MODERN;
    if (kind == latinText) return serif >= 11 && serif <= 15 ? FF_SWISS : serif >= 2 ? FF_ROMAN : FF_DONTCARE;
    if (kind == script) return FF_SCRIPT;
    if (kind == decorative || kind == pictorial) return FF_DECORATIVE;
    return FF_DONTCARE;
}

// The metrics common to both forms; the characters are set by the caller.
template <typename Metric> void fillTextMetric(Metric& tm, const FontObject& font) {
    const SizedMetrics& m = font.sized->metrics();
    const FaceFacts& f = font.sized->facts();
    const LOGFONTW& lf = font.logFont;
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.averageWidth;
    tm.tmMaxCharWidth = m.maxWidth;
    tm.tmWeight = m.weight;
    tm.tmOverhang = 0;
    // Either the request or bit 0 of the face's own selection flags makes the font italic, so an
    // italic face reports it even when lfItalic was not asked for.
    tm.tmItalic = lf.lfItalic || (f.fsSelection & 1) ? nonZeroFlag : 0;
    tm.tmUnderlined = lf.lfUnderline ? nonZeroFlag : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? nonZeroFlag : 0;
    // TMPF_FIXED_PITCH means the reverse of its name: GDI sets it for variable-pitch fonts. The
    // family sits in the high four bits, so it can be joined to the pitch flags without overlap.
    tm.tmPitchAndFamily = static_cast<uint8_t>((f.monospaced ? 0 : TMPF_FIXED_PITCH) | (f.scalable ? TMPF_VECTOR : 0) |
                                               (f.trueType ? TMPF_TRUETYPE : 0) | familyBits(f));
    tm.tmCharSet = f.symbolCharacters ? SYMBOL_CHARSET : lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
}

// A + B + C always equals the advance. With advance 10 and ink columns 1 to 7 (left 1, right 8)
// the result is A 1, B 7, C 2; ink reaching past the advance makes C negative. An empty glyph puts
// its whole advance in C.
ABC abcOf(const GlyphMetrics& g) {
    ABC abc;
    abc.abcA = g.empty ? 0 : g.left;
    abc.abcB = g.empty ? 0 : static_cast<UINT>(g.right - g.left);
    // abcB is unsigned; without the cast back the subtraction would be done unsigned.
    abc.abcC = g.advance - abc.abcA - static_cast<int32_t>(abc.abcB);
    return abc;
}

// The context's font when it has a face.
FontObject* fontWithFace(HDC dc) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    if (!context) return nullptr;
    FontObject& font = selectedFont(*context);
    return font.sized ? &font : nullptr;
}

void setAspect(TEXTMETRICW& tm, HDC dc) {
    tm.tmDigitizedAspectX = GetDeviceCaps(dc, LOGPIXELSX);
    tm.tmDigitizedAspectY = GetDeviceCaps(dc, LOGPIXELSY);
}

bool fillWide(HDC dc, TEXTMETRICW& tm) {
    FontObject* font = fontWithFace(dc);
    // Cleared before the font is checked, so a failing call leaves zeros in the record.
    tm = {};
    if (!font) return false;
    fillTextMetric(tm, *font);
    setAspect(tm, dc);
    const FaceFacts& f = font->sized->facts();
    tm.tmFirstChar = f.firstChar;
    tm.tmLastChar = f.lastChar;
    tm.tmDefaultChar = f.defaultChar;
    tm.tmBreakChar = f.breakChar;
    return true;
}

uint8_t asByte(char16_t c, uint8_t otherwise) {
    return c <= 0xFF ? static_cast<uint8_t>(c) : otherwise;
}

// The single-byte form of the wide record: characters beyond a byte are cut to the last byte or
// to the first character.
TEXTMETRICA singleByteMetric(const TEXTMETRICW& wide, const FontObject& font) {
    // The shared fields are filled again from the font because the two records are different
    // types; only the aspect and the characters come from the wide record.
    TEXTMETRICA tm{};
    fillTextMetric(tm, font);
    tm.tmDigitizedAspectX = wide.tmDigitizedAspectX;
    tm.tmDigitizedAspectY = wide.tmDigitizedAspectY;
    tm.tmFirstChar = asByte(wide.tmFirstChar, 0xFF);
    tm.tmLastChar = asByte(wide.tmLastChar, 0xFF);
    // Falls back to the first character as already cut, so tmFirstChar has to be set before this
    // line. With first 0x20 and default 0x25A1, the default becomes 0x20.
    tm.tmDefaultChar = asByte(wide.tmDefaultChar, tm.tmFirstChar);
    tm.tmBreakChar = asByte(wide.tmBreakChar, tm.tmFirstChar);
    return tm;
}

// A name and its zero in the form's units.
std::u16string wideName(const std::u16string& name) {
    // The zero counts in size(), which is what outlineMetrics uses to add up and copy the names.
    return name + u'\0';
}
std::string ansiName(const std::u16string& name) {
    const auto length = static_cast<int32_t>(name.size());
    // Room for four bytes per UTF-16 unit, plus the closing zero.
    std::string bytes(static_cast<std::size_t>(length) * 4 + 1, '\0');
    // An empty name skips the call, since WideCharToMultiByte treats a zero length as an error.
    int32_t n = length ? WideCharToMultiByte(CP_ACP, 0, name.data(), length, bytes.data(),
                                             static_cast<int32_t>(bytes.size()), nullptr, nullptr)
                       : 0;
    // With an explicit length the conversion writes no terminator, so one byte is added for it. A
    // failed conversion gives n = 0 and so an empty name.
    bytes.resize(static_cast<std::size_t>(std::max(n, 0)) + 1);
    bytes.back() = '\0';
    return bytes;
}

// Answers three cases by size: no buffer or size 0 returns the bytes needed with names, a buffer
// smaller than the record fails, and one between the record and the total gets the record alone.
// names holds at most four entries, in the order of the fields array below.
template <typename Record, typename Names>
UINT outlineMetrics(UINT size, Record* out, const Names& names, const TEXTMETRICW& wide, const FontObject& font) {
    using Unit = typename Names::value_type::value_type;
    // Each name's size includes its zero: wide names of 6, 14, 8 and 20 units add 96 bytes to the
    // record.
    std::size_t total = sizeof(Record);
    for (const auto& n : names) total += n.size() * sizeof(Unit);
    if (!out || size == 0) return static_cast<UINT>(total);
    if (size < sizeof(Record)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const SizedMetrics& m = font.sized->metrics();
    const FaceFacts& f = font.sized->facts();
    const LOGFONTW& lf = font.logFont;
    Record r{};
    if constexpr (std::is_same_v<Record, OUTLINETEXTMETRICW>) {
        r.otmTextMetrics = wide;
    } else {
        r.otmTextMetrics = singleByteMetric(wide, font);
    }
    std::memcpy(&r.otmPanoseNumber, f.panose.data(), sizeof r.otmPanoseNumber);
    // The face's own italic, underscore, strikeout and bold bits are dropped and worked out again
    // from the font as selected, so they agree with the text metrics. The face's other selection
    // bits pass through.
    r.otmfsSelection = (f.fsSelection & ~(OTM_ITALIC | OTM_UNDERSCORE | OTM_STRIKEOUT | OTM_BOLD)) |
                       (wide.tmItalic ? OTM_ITALIC : 0) | (lf.lfUnderline ? OTM_UNDERSCORE : 0) |
                       (lf.lfStrikeOut ? OTM_STRIKEOUT : 0) | (m.weight >= FW_BOLD ? OTM_BOLD : 0);
    r.otmfsType = f.fsType;
    r.otmsCharSlopeRise = m.caretSlopeRise;
    r.otmsCharSlopeRun = m.caretSlopeRun;
    r.otmItalicAngle = m.italicAngleTenths;
    r.otmEMSquare = static_cast<UINT>(f.unitsPerEm);
    r.otmAscent = m.typoAscent;
    r.otmDescent = m.typoDescent;
    // The field is unsigned, so a negative gap would turn into a huge one; the other clamps to 0
    // here serve the same purpose.
    r.otmLineGap = static_cast<UINT>(std::max(m.typoLineGap, 0));
    r.otmsCapEmHeight = static_cast<UINT>(std::max(m.capHeight, 0));
    r.otmsXHeight = static_cast<UINT>(std::max(m.xHeight, 0));
    r.otmrcFontBox = {m.boxLeft, m.boxTop, m.boxRight, m.boxBottom};
    r.otmMacAscent = m.macAscent;
    r.otmMacDescent = m.macDescent;
    r.otmMacLineGap = static_cast<UINT>(std::max(m.macLineGap, 0));
    r.otmusMinimumPPEM = static_cast<UINT>(f.lowestRecommendedPpem);
    r.otmptSubscriptSize = {m.subscriptSizeX, m.subscriptSizeY};
    r.otmptSubscriptOffset = {m.subscriptOffsetX, m.subscriptOffsetY};
    r.otmptSuperscriptSize = {m.superscriptSizeX, m.superscriptSizeY};
    r.otmptSuperscriptOffset = {m.superscriptOffsetX, m.superscriptOffsetY};
    r.otmsStrikeoutSize = static_cast<UINT>(std::max(m.strikeoutSize, 0));
    r.otmsStrikeoutPosition = m.strikeoutPosition;
    r.otmsUnderscoreSize = m.underlineSize;
    r.otmsUnderscorePosition = m.underlinePosition;
    // The names go behind the record only when all of them fit; the fields hold their offsets.
    const bool withNames = size >= total;
    // Tells the caller whether names follow: when they don't fit, this is the bare record size and
    // the name fields stay null.
    r.otmSize = static_cast<UINT>(withNames ? total : sizeof(Record));
    std::size_t offset = sizeof(Record);
    using Name = std::remove_pointer_t<decltype(r.otmpFamilyName)>;
    Name** fields[4] = {&r.otmpFamilyName, &r.otmpFaceName, &r.otmpStyleName, &r.otmpFullName};
    for (std::size_t i = 0; i < names.size() && withNames; ++i) {
        *fields[i] = reinterpret_cast<Name*>(offset);
        // Names go straight into the caller's buffer behind the space for the record, which is
        // built locally and copied there last.
        std::memcpy(reinterpret_cast<uint8_t*>(out) + offset, names[i].data(), names[i].size() * sizeof(Unit));
        offset += names[i].size() * sizeof(Unit);
    }
    std::memcpy(out, &r, sizeof r);
    return r.otmSize;
}

template <typename Record, typename MakeName> UINT outlineMetricsOf(HDC dc, UINT size, Record* out, MakeName name) {
    TEXTMETRICW wide;
    FontObject* font = fontWithFace(dc);
    // Faces that can't be scaled have no outline metrics and return 0, even when only the size is
    // asked for.
    if (!font || !font->sized->facts().scalable || !fillWide(dc, wide)) return 0;
    const FaceFacts& f = font->sized->facts();
    // The order must match the fields in outlineMetrics: the face name field receives fullName and
    // the full name field receives uniqueName.
    const std::array names{name(f.familyName), name(f.fullName), name(f.styleName), name(f.uniqueName)};
    return outlineMetrics(size, out, names, wide, *font);
}

} // namespace

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    if (!metrics) return FALSE;
    return fillWide(dc, *metrics) ? TRUE : FALSE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    if (!metrics) return FALSE;
    *metrics = {};
    TEXTMETRICW wide;
    FontObject* font = fontWithFace(dc);
    if (!font || !fillWide(dc, wide)) return FALSE;
    *metrics = singleByteMetric(wide, *font);
    return TRUE;
}

UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics) {
    return outlineMetricsOf(dc, size, metrics, wideName);
}

UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics) {
    return outlineMetricsOf(dc, size, metrics, ansiName);
}

// The range includes both ends, so widths needs last - first + 1 entries: 65 to 67 fills entries 0
// to 2.
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths) {
    FontObject* font = fontWithFace(dc);
    if (!font || !widths || last < first) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        widths[c - first] = abcOf(font->sized->characterMetrics(c));
        // Leaves before the increment: with last at the largest UINT, c would wrap to 0 and the
        // loop would never end.
        if (c == last) break;
    }
    return TRUE;
}

BOOL GetCharABCWidthsI(HDC dc, UINT first, UINT count, const WORD* glyphs, ABC* widths) {
    FontObject* font = fontWithFace(dc);
    if (!font || !widths) return FALSE;
    // With a glyph array, first is ignored; without one the glyphs are consecutive from first. A
    // count of 0 succeeds and writes nothing.
    for (UINT i = 0; i < count; ++i) widths[i] = abcOf(font->sized->glyphMetrics(glyphs ? glyphs[i] : first + i));
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int32_t count, SIZE* size) {
    FontObject* font = fontWithFace(dc);
    if (!font || !size || count < 0 || (count > 0 && !text)) return FALSE;
    LayoutOptions options;
    // Only the width is needed, so the runs are shaped but not turned into layout glyphs. Linking
    // stays on by default, so characters taken from other faces count with those faces' advances.
    options.glyphs = false;
    const TextLayout layout = layoutText(*font, text, static_cast<std::size_t>(count), options);
    // The 64-bit sum is brought into the range of LONG, and a negative width becomes 0.
    size->cx = static_cast<LONG>(std::clamp<int64_t>(layout.width, 0, std::numeric_limits<LONG>::max()));
    // The height is the selected font's own, even for empty text or text that uses linked faces.
    size->cy = font->sized->metrics().height;
    return TRUE;
}

DWORD GetGlyphIndicesW(HDC dc, const char16_t* text, int32_t count, WORD* glyphs, DWORD flags) {
    FontObject* font = fontWithFace(dc);
    if (!font || count < 0 || (count > 0 && (!text || !glyphs)) || (flags & ~GGI_MARK_NONEXISTING_GLYPHS))
        return static_cast<DWORD>(GDI_ERROR);
    const WORD missing = flags & GGI_MARK_NONEXISTING_GLYPHS ? 0xFFFF : 0;
    FontFace& face = *font->sized->face();
    // Taken once around the whole loop rather than for each character.
    std::lock_guard guard(face.lock());
    for (int32_t i = 0; i < count; ++i) {
        // Each code unit is looked up by itself in the selected face, with no shaping or linking,
        // so glyphs[i] always belongs to text[i].
        const uint32_t glyph = face.glyphIndex(text[i]);
        // A glyph index beyond 16 bits can't be held in a WORD and is reported as missing rather
        // than cut to another glyph's number.
        glyphs[i] = glyph == 0 || glyph > 0xFFFF ? missing : static_cast<WORD>(glyph);
    }
    return static_cast<DWORD>(count);
}

} // namespace host

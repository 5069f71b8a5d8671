/*
 * Opens each font file and index once, reads its tables into plain numbers and sets up a HarfBuzz
 * font over the same file. The cache lock is held for the whole of open, so a face is complete
 * before another thread can get it, and readFacts can use the FreeType face without the face's own
 * lock. readFacts first fills in values from FreeType's general face record and then overwrites
 * them from the tables that exist. It also selects the character map that glyphIndex relies on
 * from then on.
 */
#include "host/gdi/fonts/font_face.h"

#include <map>
#include <utility>

#include <hb.h>

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace host {

namespace {

constexpr char32_t symbolCharacterBase = 0xF000;
constexpr uint16_t englishUs = 0x0409;

// The cache holds a share of each face, so a face once opened stays open until the cache itself is
// destroyed. The path is compared as spelled: two spellings of one file give two faces.
struct FaceCache {
    std::mutex lock;
    std::map<std::pair<std::string, int32_t>, std::shared_ptr<FontFace>> faces;
};

FaceCache& faceCache() {
    static FaceCache c;
    return c;
}

// Latin-1 bytes equal the first 256 code points. The step through unsigned char matters where char
// is signed: byte 0xE9 would otherwise widen to 0xFFE9. A null name gives an empty string.
std::u16string latin1Name(const char* name) {
    std::u16string out;
    for (const char* p = name ? name : ""; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

// A name of platform 3 (Microsoft) in UTF-16, big-endian in the file; American English first.
std::u16string sfntName(FT_Face face, FT_UShort id) {
    std::u16string best;
    bool bestIsEnglish = false;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) || name.platform_id != TT_PLATFORM_MICROSOFT || name.name_id != id ||
            (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_SYMBOL_CS))
            continue;
        bool english = name.language_id == englishUs;
        // The first usable name is kept until an English one replaces it. German, French, English
        // ends with the English name; German, French with the German.
        if (!best.empty() && (bestIsEnglish || !english)) continue;
        std::u16string text;
        // Bytes are taken in pairs, high byte first, so 0x00 0x41 gives U+0041; an odd byte at the
        // end is dropped.
        for (FT_UInt j = 0; j + 1 < name.string_len; j += 2)
            text += static_cast<char16_t>(name.string[j] << 8 | name.string[j + 1]);
        best = std::move(text);
        bestIsEnglish = english;
    }
    return best;
}

// With a null buffer and a length of 0 FreeType only reports the table's size. An empty table
// counts as missing.
bool hasTable(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

} // namespace

std::shared_ptr<FontFace> FontFace::open(const std::string& file, int32_t index) {
    FaceCache& cache = faceCache();
    std::lock_guard guard(cache.lock);
    auto key = std::make_pair(file, index);
    if (auto it = cache.faces.find(key); it != cache.faces.end()) return it->second;
    std::shared_ptr<FontFace> face(new FontFace);
    // On failure face_ is null, so the destructor closes only the library. Nothing is cached, and
    // the next call for the same file tries again.
    if (FT_Init_FreeType(&face->library_) || FT_New_Face(face->library_, file.c_str(), index, &face->face_)) {
        face->face_ = nullptr;
        return nullptr;
    }
    face->readFacts();
    hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
    hb_face_t* shapingFace = hb_face_create(blob, static_cast<unsigned>(index));
    // A new HarfBuzz font is scaled to the face's units per em, which is why no scale is set. It
    // is made immutable because threads share it without a lock.
    face->shaper_ = hb_font_create(shapingFace);
    hb_font_make_immutable(face->shaper_);
    // The font keeps its own reference to the face, and the face to the blob, so the local
    // references can go.
    hb_face_destroy(shapingFace);
    hb_blob_destroy(blob);
    cache.faces.emplace(std::move(key), face);
    return face;
}

FontFace::~FontFace() {
    // HarfBuzz accepts the null left by a failed open. The FreeType face must go before the
    // library that owns it.
    hb_font_destroy(shaper_);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

uint32_t FontFace::glyphIndex(char32_t character) const {
    // In a symbol font 0x41 is looked up as 0xF041; a caller that already passes 0xF041 gets the
    // same glyph.
    if (facts_.symbolCharacters && character < 0x100) character += symbolCharacterBase;
    return FT_Get_Char_Index(face_, character);
}

// The order matters: fallbacks come before the tables that replace them, and the character map is
// chosen before the first call of glyphIndex.
void FontFace::readFacts() {
    FaceFacts& f = facts_;
    FT_Face face = face_;
    f.scalable = FT_IS_SCALABLE(face);
    f.unitsPerEm = face->units_per_EM;
    f.monospaced = FT_IS_FIXED_WIDTH(face);
    f.trueType = FT_IS_SFNT(face) && hasTable(face, TTAG_glyf);
    f.hheaAscent = face->ascender;
    f.hheaDescent = face->descender;
    // The line height includes the gap, and the descender is negative: height 2450, ascender 1900
    // and descender -500 leave a gap of 50.
    f.hheaLineGap = face->height - face->ascender + face->descender;
    f.maxAdvance = face->max_advance_width;
    f.averageWidth = face->max_advance_width / 2;
    f.boxLeft = static_cast<int32_t>(face->bbox.xMin);
    f.boxBottom = static_cast<int32_t>(face->bbox.yMin);
    f.boxRight = static_cast<int32_t>(face->bbox.xMax);
    f.boxTop = static_cast<int32_t>(face->bbox.yMax);
    f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    // Moves from the line's centre to its top: centre -150 and thickness 100 give -100.
    f.underlinePosition = face->underline_position + face->underline_thickness / 2;
    f.underlineThickness = face->underline_thickness;
    f.winAscent = f.typoAscent = f.hheaAscent;
    // Descenders are negative in the face record but winDescent is kept positive, hence the sign
    // change.
    f.winDescent = -f.hheaDescent;
    f.typoDescent = f.hheaDescent;
    f.typoLineGap = f.hheaLineGap;

    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        f.hheaLineGap = hhea->Line_Gap;
        f.caretSlopeRise = hhea->caret_Slope_Rise;
        f.caretSlopeRun = hhea->caret_Slope_Run;
    }
    // The post table's underline position is the line's top; FreeType reports its centre.
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
        f.underlinePosition = post->underlinePosition;
        f.underlineThickness = post->underlineThickness;
        // The angle is 16.16 fixed point: -786432 becomes -12 degrees.
        f.italicAngle = post->italicAngle / 65536.0;
    }
    if (auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD)))
        f.lowestRecommendedPpem = head->Lowest_Rec_PPEM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone proves
    // nothing.
    if (os2 && os2->version != 0xFFFF) {
        f.winAscent = os2->usWinAscent;
        f.winDescent = os2->usWinDescent;
        f.typoAscent = os2->sTypoAscender;
        f.typoDescent = os2->sTypoDescender;
        f.typoLineGap = os2->sTypoLineGap;
        f.averageWidth = os2->xAvgCharWidth;
        f.weight = os2->usWeightClass;
        f.strikeoutPosition = os2->yStrikeoutPosition;
        f.strikeoutSize = os2->yStrikeoutSize;
        f.subscriptSizeX = os2->ySubscriptXSize;
        f.subscriptSizeY = os2->ySubscriptYSize;
        f.subscriptOffsetX = os2->ySubscriptXOffset;
        f.subscriptOffsetY = os2->ySubscriptYOffset;
        f.superscriptSizeX = os2->ySuperscriptXSize;
        f.superscriptSizeY = os2->ySuperscriptYSize;
        f.superscriptOffsetX = os2->ySuperscriptXOffset;
        f.superscriptOffsetY = os2->ySuperscriptYOffset;
        f.fsSelection = os2->fsSelection;
        f.fsType = os2->fsType;
        for (std::size_t i = 0; i < f.panose.size(); ++i) f.panose[i] = os2->panose[i];
        // These two fields exist from version 2 of the table on; for older ones both heights stay
        // 0.
        if (os2->version >= 2) {
            f.capHeight = os2->sCapHeight;
            f.xHeight = os2->sxHeight;
        }
    } else {
        // Without OS/2 the strike-out sits at a third of the ascent, as thick as the underline.
        f.strikeoutPosition = f.hheaAscent / 3;
        f.strikeoutSize = f.underlineThickness;
    }

    // FT_Select_Charmap returns 0 on success, so this reads: no Unicode map, but a symbol map. The
    // map selected here stays in force for every later glyphIndex.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) && !FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL))
        f.symbolCharacters = true;
    FT_UInt glyph = 0;
    FT_ULong code = FT_Get_First_Char(face, &glyph);
    FT_ULong first = 0, last = 0;
    bool any = false;
    // Characters come in ascending order and glyph 0 ends the list. The walk stops beyond 0xFFFF
    // because the range is kept in 16 bits; an empty map leaves both ends 0.
    while (glyph != 0 && code <= 0xFFFF) {
        if (!any) first = code;
        any = true;
        last = code;
        code = FT_Get_Next_Char(face, code, &glyph);
    }
    if (f.symbolCharacters) {
        // Brings the range back to bytes, 0xF020 to 0x20, matching what glyphIndex adds again.
        first = first >= symbolCharacterBase ? first - symbolCharacterBase : first;
        last = last >= symbolCharacterBase ? last - symbolCharacterBase : last;
    }
    f.firstChar = static_cast<char16_t>(first);
    f.lastChar = static_cast<char16_t>(last);
    // The character drawn for what the font lacks must itself be unmapped, so that it gives the
    // missing-glyph glyph: the one before the first, or the first unmapped after it.
    char32_t unmapped = f.firstChar > 0 ? f.firstChar - 1 : 0;
    // A first character of 0x20 gives 0x1F at once; only a font that maps 0 needs the search
    // upward.
    if (f.firstChar == 0)
        while (unmapped < 0xFFFF && glyphIndex(unmapped) != 0) ++unmapped;
    f.defaultChar = static_cast<char16_t>(unmapped);
    f.breakChar = glyphIndex(U' ') ? u' ' : f.firstChar;

    // Family, full and unique names are filled in this order because each of the later two falls
    // back on the one before it.
    f.familyName = sfntName(face, TT_NAME_ID_FONT_FAMILY);
    if (f.familyName.empty()) f.familyName = latin1Name(face->family_name);
    f.styleName = sfntName(face, TT_NAME_ID_FONT_SUBFAMILY);
    if (f.styleName.empty()) f.styleName = latin1Name(face->style_name);
    f.fullName = sfntName(face, TT_NAME_ID_FULL_NAME);
    if (f.fullName.empty()) f.fullName = f.familyName;
    f.uniqueName = sfntName(face, TT_NAME_ID_UNIQUE_ID);
    if (f.uniqueName.empty()) f.uniqueName = f.fullName;
}

} // namespace host

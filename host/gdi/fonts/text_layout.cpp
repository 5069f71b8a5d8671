#include "host/gdi/fonts/text_layout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace host {

namespace {

// What HarfBuzz writes for a default-ignorable character: no font has this glyph, so the
// character keeps a glyph of its own (zero advance) and is told apart from real glyphs.
constexpr hb_codepoint_t hiddenGlyph = 0xFFFFFFFF;

constexpr hb_feature_t plainTextFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};
// With ligatures only kerning goes off.
constexpr unsigned ligatureFeatureCount = 1;

uint8_t classOfType(FriBidiCharType type) {
    switch (type) {
    case FRIBIDI_TYPE_LTR:
        return GCPCLASS_LATIN;
    case FRIBIDI_TYPE_RTL:
    case FRIBIDI_TYPE_AL:
        return GCPCLASS_HEBREW;
    case FRIBIDI_TYPE_AN:
        return GCPCLASS_LOCALNUMBER;
    case FRIBIDI_TYPE_EN:
        return GCPCLASS_LATINNUMBER;
    default:
        return GCPCLASS_NEUTRAL;
    }
}

// The bidirectional type a preset class stands for; 0 and unknown classes keep the character's.
FriBidiCharType typeOfClass(uint8_t c, FriBidiCharType own) {
    switch (c) {
    case GCPCLASS_LATIN:
        return FRIBIDI_TYPE_LTR;
    case GCPCLASS_HEBREW:
        return FRIBIDI_TYPE_RTL;
    case GCPCLASS_NEUTRAL:
        return FRIBIDI_TYPE_ON;
    case GCPCLASS_LOCALNUMBER:
        return FRIBIDI_TYPE_AN;
    case GCPCLASS_LATINNUMBER:
        return FRIBIDI_TYPE_EN;
    case GCPCLASS_LATINNUMERICTERMINATOR:
        return FRIBIDI_TYPE_ET;
    case GCPCLASS_LATINNUMERICSEPARATOR:
        return FRIBIDI_TYPE_ES;
    case GCPCLASS_NUMERICSEPARATOR:
        return FRIBIDI_TYPE_CS;
    default:
        return own;
    }
}

// Whether a character can make any level other than the paragraph's: right-to-left letters
// and numbers (and the unassigned code points that default to them), and the explicit
// controls. Text without any is all at level 0.
bool opensLevels(uint32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// The scripts of the first 128 code points: letters are Latin, the rest common.
constexpr auto asciiScripts = [] {
    std::array<hb_script_t, 0x80> scripts{};
    for (uint32_t c = 0; c < scripts.size(); ++c)
        scripts[c] = (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON;
    return scripts;
}();

bool isRealScript(hb_script_t s) {
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Code points [start, end) of one level, script and font, and the scratch's HarfBuzz buffer
// that holds its shaped glyphs (in visual order, clusters as code point indices).
struct Run {
    uint32_t start, end;
    uint8_t level;
    hb_script_t script;
    uint32_t font;
    std::size_t buffer = 0;
    int64_t width = 0;
    // A visible glyph is 0: the font lacks a character.
    bool missing = false;
};

// A thread's working storage, kept from one layout to the next. The runs keep their glyphs in
// HarfBuzz's buffers: extents read the advances there, and only drawing and placement turn them
// into layout glyphs.
struct Scratch {
    // The first used hold the runs' glyphs; the rest are kept for later layouts.
    std::vector<hb_buffer_t*> buffers;
    std::size_t used = 0;
    std::vector<uint32_t> cps;
    // The code unit each code point starts at.
    std::vector<uint32_t> unitOf;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<Run> items, runs;
    std::vector<uint32_t> starts, fontOf;
    std::unordered_map<uint32_t, uint32_t> linked;
    // What the runs and glyphs above were laid out from, while they can be taken again.
    bool reusable = false;
    std::vector<std::shared_ptr<SizedFont>> fonts;
    LOGFONTW logFont{};
    uint32_t flags = 0;
    std::u16string text;

    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        for (hb_buffer_t* b : buffers) hb_buffer_destroy(b);
    }
    // The next unused buffer, made when there is none.
    std::size_t takeBuffer() {
        if (used == buffers.size()) buffers.push_back(hb_buffer_create());
        return used++;
    }
};

Scratch& threadScratch() {
    thread_local Scratch s;
    return s;
}

class Layouter {
public:
    Layouter(const FontObject& font, const char16_t* text, std::size_t count, const LayoutOptions& options)
        : font_(font)
        , text_(text)
        , count_(count)
        , options_(options)
        , s_(threadScratch()) {
        out_.fonts.push_back(font.sized);
    }

    TextLayout run() {
        if (count_ == 0) return std::move(out_);
        if (options_.reuse && sameAsBefore()) {
            out_.fonts = s_.fonts;
            flatten();
            return std::move(out_);
        }
        s_.reusable = false;
        decode();
        resolveLevels();
        itemize();
        s_.runs.clear();
        s_.used = 0;
        s_.linked.clear();
        for (Run& r : s_.items) {
            shape(r);
            link(r);
        }
        reorder(s_.runs);
        flatten();
        remember();
        return std::move(out_);
    }

private:
    // The options that change the runs and glyphs.
    uint32_t layoutFlags() const {
        return (options_.ligatures ? 1 : 0) | (options_.reorder ? 2 : 0) | (options_.linkFonts ? 4 : 0) |
               (options_.marksWithBase ? 8 : 0);
    }

    // The fields of the logical font that linking reads, beside the face it was made with.
    static bool sameRequest(const LOGFONTW& a, const LOGFONTW& b) {
        return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
               std::equal(a.lfFaceName, a.lfFaceName + LF_FACESIZE, b.lfFaceName);
    }

    bool sameAsBefore() const {
        return s_.reusable && s_.fonts[0] == font_.sized && s_.flags == layoutFlags() &&
               options_.presetClasses.empty() && !options_.perCharacter && sameRequest(s_.logFont, font_.logFont) &&
               std::u16string_view(text_, count_) == s_.text;
    }

    // Preset classes make a layout no other call asks for again.
    void remember() {
        if (!options_.presetClasses.empty()) return;
        s_.fonts = out_.fonts;
        s_.logFont = font_.logFont;
        s_.flags = layoutFlags();
        s_.text.assign(text_, count_);
        s_.reusable = true;
    }

    // Surrogate pairs become one code point; a lone surrogate stays itself (no font has it).
    // Also whether any code point can open a level.
    void decode() {
        s_.cps.resize(count_);
        s_.unitOf.resize(count_);
        uint32_t* cps = s_.cps.data();
        uint32_t* unitOf = s_.unitOf.data();
        std::size_t k = 0;
        bool bidi = false;
        for (std::size_t i = 0; i < count_; ++i, ++k) {
            uint32_t c = text_[i];
            unitOf[k] = static_cast<uint32_t>(i);
            if (c >= 0x0590) {
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count_ && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF)
                    c = 0x10000 + ((c - 0xD800) << 10) + (text_[++i] - 0xDC00u);
                bidi = bidi || opensLevels(c);
            }
            cps[k] = c;
        }
        s_.cps.resize(k);
        s_.unitOf.resize(k);
        bidi_ = bidi;
    }

    uint8_t presetClass(std::size_t k) const {
        return s_.unitOf[k] < options_.presetClasses.size() ? options_.presetClasses[s_.unitOf[k]] : 0;
    }

    void resolveLevels() {
        const std::size_t n = s_.cps.size();
        const bool presets = !options_.presetClasses.empty();
        const bool reorder = options_.reorder && (bidi_ || presets);
        leveled_ = reorder;
        if (reorder) s_.levels.assign(n, 0);
        if (reorder || options_.perCharacter) {
            s_.types.resize(n);
            fribidi_get_bidi_types(s_.cps.data(), static_cast<FriBidiStrIndex>(n), s_.types.data());
            if (presets)
                for (std::size_t k = 0; k < n; ++k) s_.types[k] = typeOfClass(presetClass(k), s_.types[k]);
        }
        if (reorder) {
            s_.brackets.resize(n);
            fribidi_get_bracket_types(s_.cps.data(), static_cast<FriBidiStrIndex>(n), s_.types.data(),
                                      s_.brackets.data());
            FriBidiParType direction = FRIBIDI_PAR_LTR;
            // L1 resets trailing blanks to the paragraph's level; the visual order is made from
            // the runs below.
            if (!fribidi_get_par_embedding_levels_ex(s_.types.data(), s_.brackets.data(),
                                                     static_cast<FriBidiStrIndex>(n), &direction, s_.levels.data()) ||
                !fribidi_reorder_line(0, s_.types.data(), static_cast<FriBidiStrIndex>(n), 0, direction,
                                      s_.levels.data(), nullptr, nullptr))
                std::fill(s_.levels.begin(), s_.levels.end(), 0);
        }
        if (!options_.perCharacter) return;
        out_.classes.resize(count_);
        out_.levels.resize(count_);
        for (std::size_t k = 0; k < n; ++k) {
            const uint32_t end = k + 1 < n ? s_.unitOf[k + 1] : static_cast<uint32_t>(count_);
            const uint8_t preset = presetClass(k);
            for (uint32_t u = s_.unitOf[k]; u < end; ++u) {
                out_.classes[u] = preset ? preset : classOfType(s_.types[k]);
                out_.levels[u] = leveled_ ? static_cast<uint8_t>(s_.levels[k]) : 0;
            }
        }
    }

    // Runs of one level and script. Common and inherited characters take the script before them
    // in their level run, leading ones the first script after.
    void itemize() {
        s_.items.clear();
        if (leveled_)
            itemize<true>();
        else
            itemize<false>();
    }

    template <bool leveled> void itemize() {
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        const uint32_t* cps = s_.cps.data();
        const FriBidiLevel* levels = s_.levels.data();
        const auto level = [levels](uint32_t k) { return leveled ? static_cast<uint8_t>(levels[k]) : uint8_t(0); };
        const auto n = static_cast<uint32_t>(s_.cps.size());
        uint32_t start = 0;
        hb_script_t script = HB_SCRIPT_INVALID;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t c = cps[k];
            const hb_script_t own = c < 0x80 ? asciiScripts[c] : hb_unicode_script(unicode, c);
            const bool newLevel = leveled && k > 0 && levels[k] != levels[k - 1];
            const bool newScript = isRealScript(own) && script != HB_SCRIPT_INVALID && own != script;
            if (newLevel || newScript) {
                s_.items.push_back(
                    {start, k, level(start), script == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : script, 0});
                start = k;
                script = HB_SCRIPT_INVALID;
            }
            if (script == HB_SCRIPT_INVALID && isRealScript(own)) script = own;
        }
        s_.items.push_back({start, n, level(start), script == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : script, 0});
    }

    // Shapes the run into a buffer of its own; its width and whether a glyph is missing.
    void shape(Run& r) {
        const SizedFont& sized = *out_.fonts[r.font];
        r.buffer = s_.takeBuffer();
        hb_buffer_t* buffer = s_.buffers[r.buffer];
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_codepoints(buffer, s_.cps.data(), static_cast<int>(s_.cps.size()), r.start, r.end - r.start);
        hb_buffer_set_direction(buffer, r.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, r.script);
        hb_buffer_set_cluster_level(buffer, options_.marksWithBase ? HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES
                                                                   : HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>((r.start == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                                                   (r.end == s_.cps.size() ? HB_BUFFER_FLAG_EOT : 0)));
        hb_buffer_set_invisible_glyph(buffer, hiddenGlyph);
        hb_shape(sized.face()->shaper(), buffer, plainTextFeatures,
                 options_.ligatures ? ligatureFeatureCount : std::size(plainTextFeatures));
        unsigned length = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &length);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &length);
        int64_t width = 0;
        bool missing = false;
        for (unsigned i = 0; i < length; ++i) {
            if (info[i].codepoint == hiddenGlyph) continue;
            width += sized.advanceOfUnits(position[i].x_advance);
            missing = missing || info[i].codepoint == 0;
        }
        r.width = width;
        r.missing = missing;
    }

    // Appends a run's glyphs, in visual order, as layout glyphs.
    void appendGlyphs(const Run& r) {
        const SizedFont& sized = *out_.fonts[r.font];
        hb_buffer_t* buffer = s_.buffers[r.buffer];
        unsigned length = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &length);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &length);
        const uint32_t* unitOf = s_.unitOf.data();
        const std::size_t first = out_.glyphs.size();
        out_.glyphs.resize(first + length);
        LayoutGlyph* out = out_.glyphs.data() + first;
        for (unsigned i = 0; i < length; ++i) {
            LayoutGlyph& g = out[i];
            g.font = r.font;
            g.cluster = unitOf[info[i].cluster];
            if (info[i].codepoint == hiddenGlyph) {
                // Shown as the font's blank, the glyph HarfBuzz itself would give it.
                hb_codepoint_t space = 0;
                g.glyph = hb_font_get_nominal_glyph(sized.face()->shaper(), ' ', &space) ? space : 0;
                g.visible = false;
                g.advance = g.xOffset = g.yOffset = 0;
                continue;
            }
            g.glyph = info[i].codepoint;
            g.visible = true;
            g.advance = sized.advanceOfUnits(position[i].x_advance);
            g.xOffset = position[i].x_offset ? sized.offsetOfUnits(position[i].x_offset, false) : 0;
            g.yOffset = position[i].y_offset ? sized.offsetOfUnits(position[i].y_offset, true) : 0;
        }
    }

    uint32_t fontIndex(const std::shared_ptr<SizedFont>& sized) {
        for (uint32_t i = 0; i < out_.fonts.size(); ++i)
            if (out_.fonts[i] == sized) return i;
        out_.fonts.push_back(sized);
        return static_cast<uint32_t>(out_.fonts.size() - 1);
    }

    // The font for a cluster the run's font lacks: the linked one, or the run's own when no face
    // has it.
    uint32_t linkedFontIndex(std::span<const uint32_t> cluster, uint32_t otherwise) {
        if (cluster.size() == 1)
            if (auto it = s_.linked.find(cluster[0]); it != s_.linked.end()) return it->second;
        const std::shared_ptr<SizedFont> sized = linkedFont(font_, cluster);
        const uint32_t index = sized ? fontIndex(sized) : otherwise;
        if (cluster.size() == 1) s_.linked.emplace(cluster[0], index);
        return index;
    }

    // Clusters with a missing glyph go to the faces linked for them: the run is cut where its
    // font changes and the pieces shaped again in its place.
    void link(const Run& r) {
        if (!options_.linkFonts || !r.missing) {
            s_.runs.push_back(r);
            return;
        }
        unsigned length = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(s_.buffers[r.buffer], &length);
        std::vector<uint32_t>& starts = s_.starts;
        starts.clear();
        for (unsigned i = 0; i < length; ++i) starts.push_back(info[i].cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<uint32_t>& fontOf = s_.fontOf;
        fontOf.assign(r.end - r.start, r.font);
        for (unsigned i = 0; i < length; ++i) {
            if (info[i].codepoint != 0) continue;
            const uint32_t cluster = info[i].cluster;
            const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
            const uint32_t end = next == starts.end() ? r.end : *next;
            const uint32_t font = linkedFontIndex({s_.cps.data() + cluster, end - cluster}, r.font);
            std::fill(fontOf.begin() + (cluster - r.start), fontOf.begin() + (end - r.start), font);
        }
        if (std::all_of(fontOf.begin(), fontOf.end(), [&](uint32_t f) { return f == r.font; })) {
            s_.runs.push_back(r);
            return;
        }
        // The run's buffer is the last one taken; the pieces take it again.
        s_.used = r.buffer;
        for (uint32_t a = r.start; a < r.end;) {
            uint32_t b = a + 1;
            while (b < r.end && fontOf[b - r.start] == fontOf[a - r.start]) ++b;
            Run piece{a, b, r.level, r.script, fontOf[a - r.start]};
            shape(piece);
            s_.runs.push_back(piece);
            a = b;
        }
    }

    // From the highest level down, every stretch of runs at that level or above turns round
    // (runs are in logical order; their glyphs are already in visual order).
    static void reorder(std::vector<Run>& runs) {
        uint8_t highest = 0;
        for (const Run& r : runs) highest = std::max(highest, r.level);
        for (uint8_t level = highest; level > 0; --level)
            for (auto a = runs.begin(); a != runs.end();) {
                if (a->level < level) {
                    ++a;
                    continue;
                }
                auto b = a;
                while (b != runs.end() && b->level >= level) ++b;
                std::reverse(a, b);
                a = b;
            }
    }

    void flatten() {
        for (const Run& r : s_.runs) out_.width += r.width;
        if (!options_.glyphs) return;
        for (const Run& r : s_.runs) appendGlyphs(r);
    }

    const FontObject& font_;
    const char16_t* text_;
    std::size_t count_;
    const LayoutOptions& options_;
    Scratch& s_;
    TextLayout out_;
    // Some character can open a level.
    bool bidi_ = false;
    // The levels came from the bidirectional algorithm; otherwise all are 0.
    bool leveled_ = false;
};

} // namespace

TextLayout layoutText(const FontObject& font, const char16_t* text, std::size_t count, const LayoutOptions& options) {
    return Layouter(font, text, count, options).run();
}

} // namespace host

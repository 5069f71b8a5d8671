#include "host/gdi/fonts/text_layout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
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

// One buffer per thread, kept between layouts.
struct ShapingBuffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~ShapingBuffer() { hb_buffer_destroy(buffer); }
};

hb_buffer_t* shapingBuffer() {
    thread_local ShapingBuffer b;
    return b.buffer;
}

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

bool isRealScript(hb_script_t s) {
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Characters [start, end) (code point indices) of one level, script and font, and their glyphs
// in visual order, clusters as code point indices.
struct Run {
    uint32_t start, end;
    uint8_t level;
    hb_script_t script;
    uint32_t font;
    std::vector<LayoutGlyph> glyphs;
};

class Layouter {
public:
    Layouter(const FontObject& font, const char16_t* text, std::size_t count, const LayoutOptions& options)
        : font_(font)
        , text_(text)
        , count_(count)
        , options_(options) {
        out_.fonts.push_back(font.sized);
    }

    TextLayout run() {
        if (count_ == 0) return std::move(out_);
        decode();
        resolveLevels();
        resolveScripts();
        std::vector<Run> runs;
        for (Run& r : itemize()) {
            shape(r);
            link(std::move(r), runs);
        }
        reorder(runs);
        flatten(runs);
        return std::move(out_);
    }

private:
    // Surrogate pairs become one code point; a lone surrogate stays itself (no font has it).
    void decode() {
        cps_.reserve(count_);
        unitOf_.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            char32_t c = text_[i];
            unitOf_.push_back(static_cast<uint32_t>(i));
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count_ && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (text_[++i] - 0xDC00);
            cps_.push_back(c);
        }
    }

    uint8_t presetClass(std::size_t k) const {
        return unitOf_[k] < options_.presetClasses.size() ? options_.presetClasses[unitOf_[k]] : 0;
    }

    void resolveLevels() {
        const auto n = static_cast<FriBidiStrIndex>(cps_.size());
        types_.resize(cps_.size());
        fribidi_get_bidi_types(cps_.data(), n, types_.data());
        for (std::size_t k = 0; k < cps_.size(); ++k) types_[k] = typeOfClass(presetClass(k), types_[k]);
        levels_.assign(cps_.size(), 0);
        if (options_.reorder) {
            std::vector<FriBidiBracketType> brackets(cps_.size());
            fribidi_get_bracket_types(cps_.data(), n, types_.data(), brackets.data());
            FriBidiParType direction = FRIBIDI_PAR_LTR;
            // L1 resets trailing blanks to the paragraph's level; the visual order is made from
            // the runs below.
            if (!fribidi_get_par_embedding_levels_ex(types_.data(), brackets.data(), n, &direction, levels_.data()) ||
                !fribidi_reorder_line(0, types_.data(), n, 0, direction, levels_.data(), nullptr, nullptr))
                std::fill(levels_.begin(), levels_.end(), 0);
        }
        out_.classes.resize(count_);
        out_.levels.resize(count_);
        for (std::size_t k = 0; k < cps_.size(); ++k) {
            const uint32_t end = k + 1 < cps_.size() ? unitOf_[k + 1] : static_cast<uint32_t>(count_);
            const uint8_t preset = presetClass(k);
            for (uint32_t u = unitOf_[k]; u < end; ++u) {
                out_.classes[u] = preset ? preset : classOfType(types_[k]);
                out_.levels[u] = static_cast<uint8_t>(levels_[k]);
            }
        }
    }

    // Common and inherited characters take the script before them in their level run, leading
    // ones the first script after.
    void resolveScripts() {
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        scripts_.resize(cps_.size());
        for (std::size_t k = 0; k < cps_.size(); ++k) scripts_[k] = hb_unicode_script(unicode, cps_[k]);
        for (std::size_t a = 0; a < cps_.size();) {
            std::size_t b = a + 1;
            while (b < cps_.size() && levels_[b] == levels_[a]) ++b;
            hb_script_t last = HB_SCRIPT_INVALID;
            for (std::size_t k = a; k < b; ++k) {
                if (isRealScript(scripts_[k]))
                    last = scripts_[k];
                else if (last != HB_SCRIPT_INVALID)
                    scripts_[k] = last;
            }
            hb_script_t next = HB_SCRIPT_COMMON;
            for (std::size_t k = b; k-- > a;) {
                if (isRealScript(scripts_[k]))
                    next = scripts_[k];
                else
                    scripts_[k] = next;
            }
            a = b;
        }
    }

    std::vector<Run> itemize() const {
        std::vector<Run> runs;
        for (uint32_t a = 0; a < cps_.size();) {
            uint32_t b = a + 1;
            while (b < cps_.size() && levels_[b] == levels_[a] && scripts_[b] == scripts_[a]) ++b;
            runs.push_back({a, b, static_cast<uint8_t>(levels_[a]), scripts_[a], 0, {}});
            a = b;
        }
        return runs;
    }

    void shape(Run& r) {
        const SizedFont& sized = *out_.fonts[r.font];
        hb_font_t* font = sized.face()->shaper();
        hb_buffer_t* buffer = shapingBuffer();
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_codepoints(buffer, cps_.data(), static_cast<int>(cps_.size()), r.start, r.end - r.start);
        hb_buffer_set_direction(buffer, r.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, r.script);
        hb_buffer_set_cluster_level(buffer, options_.marksWithBase ? HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES
                                                                   : HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>((r.start == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                                                   (r.end == cps_.size() ? HB_BUFFER_FLAG_EOT : 0)));
        hb_buffer_set_invisible_glyph(buffer, hiddenGlyph);
        hb_shape(font, buffer, plainTextFeatures,
                 options_.ligatures ? ligatureFeatureCount : std::size(plainTextFeatures));
        unsigned length = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &length);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &length);
        hb_codepoint_t space = 0;
        if (!hb_font_get_nominal_glyph(font, ' ', &space)) space = 0;
        r.glyphs.resize(length);
        for (unsigned i = 0; i < length; ++i) {
            LayoutGlyph& g = r.glyphs[i];
            g = {};
            g.font = r.font;
            g.cluster = info[i].cluster;
            if (info[i].codepoint == hiddenGlyph) {
                // Shown as the font's blank, the glyph HarfBuzz itself would give it.
                g.glyph = space;
                g.visible = false;
                continue;
            }
            g.glyph = info[i].codepoint;
            g.advance = sized.advanceOfUnits(position[i].x_advance);
            g.xOffset = sized.offsetOfUnits(position[i].x_offset, false);
            g.yOffset = sized.offsetOfUnits(position[i].y_offset, true);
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
            if (auto it = linked_.find(cluster[0]); it != linked_.end()) return it->second;
        const std::shared_ptr<SizedFont> sized = linkedFont(font_, cluster);
        const uint32_t index = sized ? fontIndex(sized) : otherwise;
        if (cluster.size() == 1) linked_.emplace(cluster[0], index);
        return index;
    }

    // Clusters with a missing glyph go to the faces linked for them, and the run is cut where
    // its font changes and shaped again.
    void link(Run r, std::vector<Run>& out) {
        const auto missing = [](const LayoutGlyph& g) { return g.visible && g.glyph == 0; };
        if (!options_.linkFonts || std::none_of(r.glyphs.begin(), r.glyphs.end(), missing)) {
            out.push_back(std::move(r));
            return;
        }
        std::vector<uint32_t> starts;
        for (const LayoutGlyph& g : r.glyphs) starts.push_back(g.cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<uint32_t> fontOf(r.end - r.start, r.font);
        for (const LayoutGlyph& g : r.glyphs) {
            if (!missing(g)) continue;
            const auto next = std::upper_bound(starts.begin(), starts.end(), g.cluster);
            const uint32_t end = next == starts.end() ? r.end : *next;
            const std::span<const uint32_t> cluster(cps_.data() + g.cluster, end - g.cluster);
            const uint32_t font = linkedFontIndex(cluster, r.font);
            std::fill(fontOf.begin() + (g.cluster - r.start), fontOf.begin() + (end - r.start), font);
        }
        if (std::all_of(fontOf.begin(), fontOf.end(), [&](uint32_t f) { return f == r.font; })) {
            out.push_back(std::move(r));
            return;
        }
        for (uint32_t a = r.start; a < r.end;) {
            uint32_t b = a + 1;
            while (b < r.end && fontOf[b - r.start] == fontOf[a - r.start]) ++b;
            Run piece{a, b, r.level, r.script, fontOf[a - r.start], {}};
            shape(piece);
            out.push_back(std::move(piece));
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

    void flatten(std::vector<Run>& runs) {
        std::size_t total = 0;
        for (const Run& r : runs) total += r.glyphs.size();
        out_.glyphs.reserve(total);
        for (const Run& r : runs)
            for (LayoutGlyph g : r.glyphs) {
                g.cluster = unitOf_[g.cluster];
                out_.width += g.advance;
                out_.glyphs.push_back(g);
            }
    }

    const FontObject& font_;
    const char16_t* text_;
    std::size_t count_;
    const LayoutOptions& options_;
    TextLayout out_;
    std::vector<uint32_t> cps_;
    // The code unit each code point starts at.
    std::vector<uint32_t> unitOf_;
    std::vector<FriBidiCharType> types_;
    std::vector<FriBidiLevel> levels_;
    std::vector<hb_script_t> scripts_;
    std::unordered_map<uint32_t, uint32_t> linked_;
};

} // namespace

TextLayout layoutText(const FontObject& font, const char16_t* text, std::size_t count, const LayoutOptions& options) {
    return Layouter(font, text, count, options).run();
}

} // namespace host

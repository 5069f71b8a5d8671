// Measuring and rendering a 600-character paragraph through the text service (what a text run's
// cache miss costs) against HarfBuzz and FreeType used directly on the same font and text: the
// shaping alone, then shaping, loading and rendering each glyph and the same blend into a buffer
// of the same size. Latin at 12 and 24 pixels per em, and Hebrew mixed with Latin at 12 (FriBidi's
// runs for the peer too).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "drawing/modules.h"
#include "drawing/text/text_service.h"
#include "imaging/loading/image_loader.h"
#include "imaging/modules.h"
#include "tests/support/test_fonts.h"

namespace {

// Times measuring and rendering of one paragraph through the text service, and the same work done
// directly with FriBidi, HarfBuzz and FreeType. The peer splits the text into runs, shapes them
// into a list of glyphs with pen positions, and for rendering blends each glyph's coverage into a
// pixel buffer. Its fonts and shaping buffer are set up before the timed loop, as is the font
// description on our side. Both sides share the texts and the two colours. The benchmark names are
// put together again in main to pair the results.
constexpr std::size_t paragraphLength = 600;
// Both FreeType and HarfBuzz open this file, while our side selects its font by face name; the
// comparison holds as long as both mean the same font.
constexpr const char* sansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// At the null driver's 96 DPI: 12 and 24 pixels per em.
constexpr float smallPoints = 9, largePoints = 18;
// Used by our font description and by the peer's blending, so a change here reaches both sides.
constexpr zt::RgbTriple ink{50, 100, 200}, paper{240, 240, 240};

// Appends the whole list until there are at least 600 UTF-16 units, then cuts to exactly 600,
// possibly inside a word. The Latin list makes 85 units a pass, so eight passes give 680 and the
// cut leaves "The q" at the end. The list must not be empty, or the loop would not end.
std::u16string paragraph(std::initializer_list<const char16_t*> words) {
    std::u16string text;
    while (text.size() < paragraphLength)
        for (const char16_t* w : words) text += std::u16string(w) + u' ';
    text.resize(paragraphLength);
    return text;
}

const std::u16string& latin() {
    static const std::u16string text =
        paragraph({u"The", u"quick", u"brown", u"fox", u"jumps", u"over", u"the", u"lazy", u"dog,", u"and", u"then",
                   u"it", u"naps", u"beside", u"the", u"warm", u"stove."});
    return text;
}

// The peer benchmarks recognise this text by its address and not by its content; a copy would be
// shaped as one left-to-right run.
const std::u16string& mixed() {
    static const std::u16string text =
        paragraph({u"\u05E9\u05DC\u05D5\u05DD", u"world", u"\u05E2\u05D5\u05DC\u05DD", u"and",
                   u"\u05D1\u05D5\u05E7\u05E8", u"morning,", u"2024", u"\u05D8\u05D5\u05D1", u"good."});
    return text;
}

// Points become pixels by 96 / 72, so 9 points are 12 pixels and 18 are 24. The sizes passed to
// the peer must follow the same rule.
zt::FontSpec sansFont(float points) {
    // An opaque background: the picture takes the blended pixels as they are.
    return zt::makeFontSpec(zt::FaceName(zt::test::sansFace), points, 0, ink, paper, false);
}

void ourMeasure(benchmark::State& state, const std::u16string* text, float points) {
    const zt::FontSpec font = sansFont(points);
    const auto n = static_cast<int32_t>(text->size());
    for (auto _ : state) {
        int32_t leading = 0, trailing = 0;
        benchmark::DoNotOptimize(zt::textService->measureText(font, *text, 1, n, leading, trailing));
    }
}

// The picture is released at the end of each pass, so letting go of it is timed along with the
// rendering.
void ourRender(benchmark::State& state, const std::u16string* text, float points) {
    const zt::FontSpec font = sansFont(points);
    const auto n = static_cast<int32_t>(text->size());
    for (auto _ : state) {
        zt::PixelPoint offset;
        zt::Ref<zt::ImageHandle> picture = zt::textService->renderText(font, *text, 1, n, offset);
        benchmark::DoNotOptimize(picture.get());
    }
}

// HarfBuzz over the same file at the same size, FreeType for the glyphs. Bidirectional text
// goes through FriBidi first, as any direct user of HarfBuzz must: its level runs, in visual
// order, are shaped one by one.
class Peer {
public:
    // Opens the font twice, once for FreeType, which renders, and once for HarfBuzz, which shapes.
    // Both must be set to the same size.
    explicit Peer(int32_t pixelsPerEm) {
        FT_Init_FreeType(&library_);
        FT_New_Face(library_, sansFile, 0, &face_);
        // A width of 0 means the same as the height.
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelsPerEm));
        hb_blob_t* blob = hb_blob_create_from_file(sansFile);
        hb_face_t* face = hb_face_create(blob, 0);
        font_ = hb_font_create(face);
        // Scaled by 64 so that HarfBuzz gives positions in 26.6 fixed point, the unit of
        // FreeType's metrics: 12 pixels become 768.
        hb_font_set_scale(font_, pixelsPerEm * 64, pixelsPerEm * 64);
        // The font keeps its own reference to the face, and the face to the blob, so both can be
        // dropped here.
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        buffer_ = hb_buffer_create();
    }
    ~Peer() {
        hb_buffer_destroy(buffer_);
        hb_font_destroy(font_);
        // The face has to go before the library it was opened from.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The advance sum in 26.6 pixels; the glyphs and their pens in glyphs_.
    int64_t shape(const std::u16string& text, bool bidi) {
        // Clearing keeps the capacity, so repeated passes over the same text need not grow the
        // list again.
        glyphs_.clear();
        // One pen for the whole line. It runs on from run to run, which places them side by side
        // because they come in visual order.
        int64_t pen = 0;
        for (const Run& r : runs(text, bidi)) {
            // As plain text is laid out: no kerning, no ligatures.
            static const hb_feature_t features[] = {
                {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
                {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
                {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
            };
            // This also resets direction, script and language, which are therefore set again for
            // each run.
            hb_buffer_clear_contents(buffer_);
            // The whole text is passed with the run's range, so HarfBuzz sees the neighbouring
            // characters as context but shapes just the run.
            hb_buffer_add_utf16(buffer_, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                                r.start, static_cast<int>(r.length));
            // Odd embedding levels are right-to-left. HarfBuzz returns such a run's glyphs in
            // visual order too, so the pen still moves to the right.
            hb_buffer_set_direction(buffer_, r.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            // Fills in what is still unset, here script and language; the direction set above
            // stays.
            hb_buffer_guess_segment_properties(buffer_);
            // The 3 is the number of entries in the feature table and must change with it.
            hb_shape(font_, buffer_, features, 3);
            unsigned length = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &length);
            const hb_glyph_position_t* p = hb_buffer_get_glyph_positions(buffer_, &length);
            for (unsigned i = 0; i < length; ++i) {
                // The offset shifts this glyph alone, while the advance below moves the pen for
                // those that follow.
                glyphs_.push_back({info[i].codepoint, pen + p[i].x_offset});
                pen += p[i].x_advance;
            }
        }
        return pen;
    }

    // Shapes, then renders every glyph and blends it into a 24-bit buffer of the cell's size,
    // filled with the background first.
    void render(const std::u16string& text, bool bidi, std::vector<uint8_t>& pixels) {
        const int64_t width = shape(text, bidi);
        // FreeType's size metrics are in 26.6 fixed point as well, so the shift by 6 gives whole
        // pixels.
        const auto ascent = static_cast<int32_t>(face_->size->metrics.ascender >> 6);
        const auto height = static_cast<int32_t>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6);
        // Rounds up and adds a spare column: a width of 130, just over 2 pixels, gives 3 + 1 = 4
        // columns.
        const auto columns = static_cast<int32_t>((width + 63) >> 6) + 1;
        // Rows are padded to a multiple of 4 bytes: 5 columns take 15 bytes and get a stride of
        // 16.
        const int32_t stride = (columns * 3 + 3) & ~3;
        // Reuses the caller's memory from pass to pass when it is large enough.
        pixels.assign(static_cast<std::size_t>(stride) * height, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < columns; ++x) {
                uint8_t* p = &pixels[static_cast<std::size_t>(y) * stride + x * 3];
                p[0] = paper.blue, p[1] = paper.green, p[2] = paper.red;
            }
        // A glyph that fails to load or render is left out and the others keep their places.
        // Embedded bitmaps are refused, so the glyph is rendered from its outline to 8-bit
        // coverage, as blend expects. The pen is cut to whole pixels, so fractions do not shift
        // the glyph.
        for (const Glyph& g : glyphs_)
            if (FT_Load_Glyph(face_, g.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0)
                blend(face_->glyph, static_cast<int32_t>(g.pen >> 6), ascent, columns, height, stride, pixels);
    }

private:
    // A range of the text in logical order, whatever its direction; the lowest bit of the level
    // tells which way it reads.
    struct Run {
        unsigned start, length;
        int level;
    };
    // After shaping, HarfBuzz's codepoint field holds the glyph's index in the font, which is what
    // FreeType loads. The pen is in 26.6 pixels from the start of the line.
    struct Glyph {
        hb_codepoint_t glyph;
        int64_t pen;
    };

    // Returns the runs from left to right as displayed. Without bidi the text is a single run of
    // level 0. If FriBidi fails the list is empty, and shape then returns 0 with no glyphs.
    std::vector<Run> runs(const std::u16string& text, bool bidi) {
        if (!bidi) return {{0, static_cast<unsigned>(text.size()), 0}};
        const auto n = static_cast<FriBidiStrIndex>(text.size());
        // One entry per UTF-16 unit, so that FriBidi's indexes are also indexes into the text.
        // This holds for characters without surrogate pairs, such as those used here.
        std::vector<FriBidiChar> chars(text.begin(), text.end());
        std::vector<FriBidiCharType> types(text.size());
        std::vector<FriBidiBracketType> brackets(text.size());
        std::vector<FriBidiLevel> levels(text.size());
        fribidi_get_bidi_types(chars.data(), n, types.data());
        fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
        // The paragraph direction is fixed. Taken from the first strong letter it would be
        // right-to-left for the mixed text, which starts in Hebrew.
        FriBidiParType direction = FRIBIDI_PAR_LTR;
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()))
            return {};
        // FriBidi's map gives the logical character at each visual position; a run is a stretch of
        // one level whose characters follow each other.
        std::vector<FriBidiStrIndex> map(text.size());
        // FriBidi permutes the map it is given, so it must start as the identity.
        for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
        if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), nullptr,
                                  map.data()))
            return {};
        std::vector<Run> runs;
        for (std::size_t a = 0; a < map.size();) {
            // Extends the run while the level stays the same and the logical index moves by one,
            // up or down. The mixed text begins with four Hebrew letters, so its map starts 3, 2,
            // 1, 0, 4 and the first run ends at b = 4.
            std::size_t b = a + 1;
            while (b < map.size() && levels[map[b]] == levels[map[a]] && std::abs(map[b] - map[b - 1]) == 1) ++b;
            // A right-to-left run is met from its last character, so the start is the smaller of
            // its two ends: for 3, 2, 1, 0 that is 0, with length 4.
            const auto first = static_cast<unsigned>(std::min(map[a], map[b - 1]));
            runs.push_back({first, static_cast<unsigned>(b - a), levels[map[a]]});
            a = b;
        }
        return runs;
    }

    // A weighted mean, rounded to nearest by the 127. Coverage 0 keeps the old value and 255 gives
    // the new one exactly; from 240 to 200 at 128 the result is 56207 / 255 = 220.
    static uint8_t mix(uint8_t from, uint8_t to, uint32_t coverage) {
        return static_cast<uint8_t>((from * (255 - coverage) + to * coverage + 127) / 255);
    }
    static void blend(FT_GlyphSlot slot, int32_t penX, int32_t baseline, int32_t columns, int32_t rows, int32_t stride,
                      std::vector<uint8_t>& pixels) {
        const FT_Bitmap& b = slot->bitmap;
        for (unsigned r = 0; r < b.rows; ++r) {
            // bitmap_top counts upwards from the baseline while rows count downwards: with
            // baseline 11 and top 9 the first row lands on 2.
            const int32_t y = baseline - slot->bitmap_top + static_cast<int32_t>(r);
            // Glyphs may reach beyond their cell, so rows here and columns below are clipped to
            // the buffer.
            if (y < 0 || y >= rows) continue;
            for (unsigned c = 0; c < b.width; ++c) {
                const int32_t x = penX + slot->bitmap_left + static_cast<int32_t>(c);
                // Rows are stepped by the pitch, which can be larger than the width.
                const uint8_t coverage = b.buffer[r * static_cast<unsigned>(b.pitch) + c];
                if (x < 0 || x >= columns || coverage == 0) continue;
                uint8_t* p = &pixels[static_cast<std::size_t>(y) * stride + x * 3];
                p[0] = mix(p[0], ink.blue, coverage);
                p[1] = mix(p[1], ink.green, coverage);
                p[2] = mix(p[2], ink.red, coverage);
            }
        }
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
    // Filled by shape and read by render; each call of shape replaces the contents.
    std::vector<Glyph> glyphs_;
};

void peerMeasure(benchmark::State& state, const std::u16string* text, int32_t pixelsPerEm) {
    // Opening the font is kept out of the timing.
    Peer peer(pixelsPerEm);
    const bool bidi = text == &mixed();
    for (auto _ : state) benchmark::DoNotOptimize(peer.shape(*text, bidi));
}

void peerRender(benchmark::State& state, const std::u16string* text, int32_t pixelsPerEm) {
    Peer peer(pixelsPerEm);
    const bool bidi = text == &mixed();
    // Kept across the passes, so the buffer is normally allocated just once.
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        peer.render(*text, bidi, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

// The registered name is the function and the case joined by a slash, here ourMeasure/latin12. The
// point size on our line and the pixel size on the peer's must describe the same em.
BENCHMARK_CAPTURE(ourMeasure, latin12, &latin(), smallPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(peerMeasure, latin12, &latin(), 12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourMeasure, latin24, &latin(), largePoints)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(peerMeasure, latin24, &latin(), 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourMeasure, mixed12, &mixed(), smallPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(peerMeasure, mixed12, &mixed(), 12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourRender, latin12, &latin(), smallPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(peerRender, latin12, &latin(), 12)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourRender, latin24, &latin(), largePoints)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(peerRender, latin24, &latin(), 24)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourRender, mixed12, &mixed(), smallPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(peerRender, mixed12, &mixed(), 12)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    zt::test::useTestFonts();
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::drawingModules};
    std::vector<zt::bench::RatioReporter::Pair> pairs;
    // Rebuilds the registered names for the six pairs, such as ourRender/mixed12 with
    // peerRender/mixed12. A new case has to be added to these lists to get a ratio.
    for (const char* kind : {"Measure", "Render"})
        for (const char* text : {"latin12", "latin24", "mixed12"})
            pairs.push_back({std::string("our") + kind + "/" + text, std::string("peer") + kind + "/" + text,
                             std::string(kind) + " " + text});
    return zt::bench::runWithRatios(argc, argv, pairs);
}

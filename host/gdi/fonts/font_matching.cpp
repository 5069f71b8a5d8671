#include "host/gdi/fonts/font_matching.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

#include "host/gdi/fonts.h"

namespace host {

namespace {

// Requests come from documents; the answers kept are bounded, and forgotten all at once.
constexpr std::size_t maxCachedMatches = 512;
constexpr char genericSans[] = "sans-serif";

using MatchKey = std::tuple<std::string, int32_t, bool>;

struct Matcher {
    std::mutex lock;
    FcConfig* config = nullptr;
    std::map<MatchKey, FontMatch> answers;

    ~Matcher() {
        if (config) FcConfigDestroy(config);
    }
    FcConfig* current() {
        if (!config) config = FcInitLoadConfigAndFonts();
        return config;
    }
    void replace(FcConfig* next) {
        if (config) FcConfigDestroy(config);
        config = next;
        answers.clear();
    }
};

Matcher& matcher() {
    static Matcher m;
    return m;
}

FontMatch readMatch(FcPattern* font) {
    FontMatch match;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return match;
    match.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) match.index = index;
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) match.synthesis.embolden = embolden;
    FcMatrix* matrix = nullptr;
    if (FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
        match.synthesis = {match.synthesis.embolden, matrix->xx, matrix->xy, matrix->yx, matrix->yy};
    return match;
}

bool hasOutlines(FcPattern* font) {
    FcBool outline = FcFalse;
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

FontMatch findFont(FcConfig* config, const std::string& face, int32_t weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.empty() ? genericSans : face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FontMatch match;
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        if (hasOutlines(best)) match = readMatch(best);
        FcPatternDestroy(best);
    }
    // Text is measured from outlines: a bitmap font that matched best gives way to the best
    // outline font.
    if (match.file.empty()) {
        if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && match.file.empty(); ++i) {
                if (!hasOutlines(sorted->fonts[i])) continue;
                FcPattern* prepared = FcFontRenderPrepare(config, pattern, sorted->fonts[i]);
                if (prepared) {
                    match = readMatch(prepared);
                    FcPatternDestroy(prepared);
                }
            }
            FcFontSetDestroy(sorted);
        }
    }
    FcPatternDestroy(pattern);
    return match;
}

} // namespace

FontMatch matchFont(const std::string& face, int32_t weight, bool italic) {
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    MatchKey key{face, weight, italic};
    if (auto it = m.answers.find(key); it != m.answers.end()) return it->second;
    FontMatch match = findFont(m.current(), face, weight, italic);
    if (m.answers.size() >= maxCachedMatches) m.answers.clear();
    m.answers.emplace(std::move(key), match);
    return match;
}

bool useFontConfiguration(const char* file) {
    FcConfig* config = FcConfigCreate();
    const bool ok = config && FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file), FcTrue) &&
                    FcConfigBuildFonts(config);
    if (!ok) {
        if (config) FcConfigDestroy(config);
        return false;
    }
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    m.replace(config);
    return true;
}

} // namespace host

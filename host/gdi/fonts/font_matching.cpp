/*
 * Turns a request for a face name, weight and slant into a font file by way of fontconfig, and
 * lists the installed families. One shared Matcher holds the configuration and the caches, and
 * each public function takes its lock once; the helpers expect it to be held already. A request
 * becomes a pattern, fontconfig picks or sorts fonts for it, and readMatch copies the outcome into
 * plain values that outlive the pattern. Cached answers belong to one configuration, so changing
 * it drops them.
 */
#include "host/gdi/fonts/font_matching.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/gdi/fonts.h"
#include "host/kernel/code_pages.h"

namespace host {

namespace {

// Requests come from documents; the answers kept are bounded, and forgotten all at once.
constexpr std::size_t maxCachedMatches = 512;
// The fallback lists kept, and the characters each remembers its answer for.
constexpr std::size_t maxCachedFallbackLists = 64;
constexpr std::size_t maxCachedCharacters = 4096;
constexpr char genericSans[] = "sans-serif";

using MatchKey = std::tuple<std::string, int32_t, bool>;

// Every outline font of the configuration in fontconfig's order of preference for one request.
struct FallbackList {
    // The list owns the pattern and the sorted set, which is why it cannot be copied.
    FcPattern* pattern = nullptr;
    FcFontSet* sorted = nullptr;
    // Borrowed pointers, valid only as long as sorted lives.
    std::vector<FcPattern*> fonts;                     // the outline fonts of sorted, in order
    // Runs parallel to fonts. No value means not yet tried; a match with an empty file means tried
    // without success.
    std::vector<std::optional<FontMatch>> prepared;    // their matches, made on first use
    std::unordered_map<uint32_t, int32_t> byCharacter; // a character's font, -1 for none

    FallbackList() = default;
    FallbackList(const FallbackList&) = delete;
    FallbackList& operator=(const FallbackList&) = delete;
    ~FallbackList() {
        if (sorted) FcFontSetDestroy(sorted);
        if (pattern) FcPatternDestroy(pattern);
    }
};

// Neither current nor replace locks; their callers hold the lock.
struct Matcher {
    std::mutex lock;
    FcConfig* config = nullptr;
    std::map<MatchKey, FontMatch> answers;
    std::map<MatchKey, std::unique_ptr<FallbackList>> fallbacks;
    // The tests' family list in place of the configuration's.
    std::optional<std::vector<InstalledFamily>> replacedFamilies;

    ~Matcher() {
        // Cleared by hand because members are destroyed only after this body, when the
        // configuration the lists were made from would be gone.
        fallbacks.clear();
        if (config) FcConfigDestroy(config);
    }
    FcConfig* current() {
        // Loading is put off to the first request, so a configuration set before then spares the
        // system's from being loaded at all.
        if (!config) config = FcInitLoadConfigAndFonts();
        return config;
    }
    // Takes ownership of next and destroys the old configuration, after the lists built on it.
    void replace(FcConfig* next) {
        fallbacks.clear();
        if (config) FcConfigDestroy(config);
        config = next;
        answers.clear();
    }
};

Matcher& matcher() {
    static Matcher m;
    return m;
}

// An empty file in the result means no match. The strings belong to the pattern and are copied, so
// the caller may destroy it afterwards; a property the pattern lacks leaves the default.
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
    // The whole synthesis is assigned anew, so the embolden flag read just before is carried over.
    if (FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
        match.synthesis = {match.synthesis.embolden, matrix->xx, matrix->xy, matrix->yx, matrix->yy};
    return match;
}

bool hasOutlines(FcPattern* font) {
    // A pattern that does not say whether it has outlines counts as having none.
    FcBool outline = FcFalse;
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// The request as fontconfig matches it, its substitutions made; the caller destroys it.
FcPattern* requestPattern(FcConfig* config, const std::string& face, int32_t weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.empty() ? genericSans : face.c_str()));
    // Fontconfig has a weight scale of its own: 400 becomes 80 and 700 becomes 200. Zero or a
    // negative weight asks for normal.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // The configuration's rules run first; the defaults then fill only what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

FontMatch findFont(FcConfig* config, const std::string& face, int32_t weight, bool italic) {
    FcPattern* pattern = requestPattern(config, face, weight, italic);
    FontMatch match;
    FcResult result = FcResultNoMatch;
    // FcFontMatch returns a pattern already merged with the request, and the caller owns it.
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
                // Fonts in a sorted set are bare. Preparing merges in the request, and with it any
                // emboldening or matrix the rules ask for.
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

// The reference holds until a later call empties the cache or the configuration is replaced, so it
// must not be kept past the lock.
FallbackList& fallbackList(Matcher& m, const MatchKey& key) {
    if (auto it = m.fallbacks.find(key); it != m.fallbacks.end()) return *it->second;
    // The 65th distinct request drops the 64 lists kept so far.
    if (m.fallbacks.size() >= maxCachedFallbackLists) m.fallbacks.clear();
    auto list = std::make_unique<FallbackList>();
    FcConfig* config = m.current();
    list->pattern = requestPattern(config, std::get<0>(key), std::get<1>(key), std::get<2>(key));
    FcResult result = FcResultNoMatch;
    // Untrimmed: a font that only repeats what earlier ones cover may be the one that has all
    // of a cluster's characters.
    list->sorted = FcFontSort(config, list->pattern, FcFalse, nullptr, &result);
    for (int i = 0; list->sorted && i < list->sorted->nfont; ++i)
        if (hasOutlines(list->sorted->fonts[i])) list->fonts.push_back(list->sorted->fonts[i]);
    // Sized once, so an index into fonts is also valid here.
    list->prepared.resize(list->fonts.size());
    return *m.fallbacks.emplace(key, std::move(list)).first->second;
}

// All the characters must be there; a font without a character set is passed over.
bool hasCharacters(FcPattern* font, std::span<const uint32_t> characters) {
    FcCharSet* set = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch) return false;
    for (uint32_t c : characters)
        if (!FcCharSetHasChar(set, c)) return false;
    return true;
}

// Tests the fonts one by one in order of preference, which can take long for a character no font
// has; hence the remembered answers, -1 included.
int32_t firstFontWith(const FallbackList& list, std::span<const uint32_t> characters) {
    for (std::size_t i = 0; i < list.fonts.size(); ++i)
        if (hasCharacters(list.fonts[i], characters)) return static_cast<int32_t>(i);
    return -1;
}

} // namespace

// Tries for one font with the whole cluster, then settles for the first character alone. For a
// letter and a mark that no font has together, the result is the best font with the letter.
FontMatch matchFontForCharacters(const std::string& face, int32_t weight, bool italic,
                                 std::span<const uint32_t> characters) {
    if (characters.empty()) return {};
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    FallbackList& list = fallbackList(m, MatchKey{face, weight, italic});
    int32_t index = -1;
    // Searches for several characters are not remembered; byCharacter holds single ones only.
    if (characters.size() > 1) index = firstFontWith(list, characters);
    if (index < 0) {
        auto it = list.byCharacter.find(characters[0]);
        if (it == list.byCharacter.end()) {
            // Emptying the map invalidates its iterators, which is harmless here as it is assigned
            // afresh on the next line.
            if (list.byCharacter.size() >= maxCachedCharacters) list.byCharacter.clear();
            it = list.byCharacter.emplace(characters[0], firstFontWith(list, characters.first(1))).first;
        }
        index = it->second;
    }
    if (index < 0) return {};
    std::optional<FontMatch>& prepared = list.prepared[static_cast<std::size_t>(index)];
    if (!prepared) {
        // Set before the attempt, so a font that cannot be prepared is remembered as empty and not
        // tried again.
        prepared = FontMatch{};
        if (FcPattern* font =
                FcFontRenderPrepare(m.current(), list.pattern, list.fonts[static_cast<std::size_t>(index)])) {
            prepared = readMatch(font);
            FcPatternDestroy(font);
        }
    }
    return *prepared;
}

FontMatch matchFont(const std::string& face, int32_t weight, bool italic) {
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    MatchKey key{face, weight, italic};
    if (auto it = m.answers.find(key); it != m.answers.end()) return it->second;
    FontMatch match = findFont(m.current(), face, weight, italic);
    if (m.answers.size() >= maxCachedMatches) m.answers.clear();
    // Failures are kept too: a request without a match is not searched for again until the cache
    // is emptied.
    m.answers.emplace(std::move(key), match);
    return match;
}

std::vector<InstalledFamily> listFontFamilies() {
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    if (m.replacedFamilies) return *m.replacedFamilies;
    FcPattern* pattern = FcPatternCreate();
    // Fontconfig returns only the properties named here, so one read below must be in this list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_OUTLINE, FC_SPACING, nullptr);
    FcFontSet* set = FcFontList(m.current(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<InstalledFamily> families;
    std::map<std::string, std::size_t> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // These values stand when the font lacks the property, since a failed read leaves them
        // alone.
        int index = 0, spacing = FC_PROPORTIONAL;
        FcBool outline = FcFalse;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        const std::string name = reinterpret_cast<const char*>(family);
        // The map holds places in the vector, not pointers, because growth moves the entries.
        // Families A, B, A get places 0 and 1, and the third font finds 0 again.
        auto [place, added] = byName.try_emplace(name, families.size());
        if (added) families.push_back({name, false, spacing >= FC_MONO, {}});
        InstalledFamily& entry = families[place->second];
        // One proportional font makes the whole family proportional, bitmap fonts counted as well.
        entry.monospaced = entry.monospaced && spacing >= FC_MONO;
        // A single outline font is enough to mark the family; bitmap fonts are left out of its
        // font list.
        if (outline) {
            entry.outline = true;
            entry.fonts.push_back({name, reinterpret_cast<const char*>(file), index});
        }
    }
    if (set) FcFontSetDestroy(set);
    return families;
}

// No value brings back the configuration's own list. Only listFontFamilies looks at the
// replacement; matching and isFontFamilyInstalled still ask fontconfig.
void replaceFontFamilies(std::optional<std::vector<InstalledFamily>> families) {
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    m.replacedFamilies = std::move(families);
}

bool isFontFamilyInstalled(const char16_t* family) {
    if (!family || !*family) return false;
    std::u16string wide(family);
    // A UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair four for its two
    // units, so the text fits: units of two and three bytes use 5 of 6.
    std::string name(wide.size() * 3, '\0');
    const int32_t n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int32_t>(wide.size()), name.data(),
                                          static_cast<int32_t>(name.size()), nullptr, nullptr);
    if (n <= 0) return false;
    name.resize(static_cast<std::size_t>(n));
    Matcher& m = matcher();
    std::lock_guard guard(m.lock);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // A family that has only bitmap fonts counts as not installed.
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(m.current(), pattern, objects);
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// The new configuration is built before the lock is taken, so other threads go on matching
// meanwhile. On failure it is destroyed and the current one stays in use.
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
    // From here the matcher owns the configuration, and all cached answers are gone.
    m.replace(config);
    return true;
}

} // namespace host

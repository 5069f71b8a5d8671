/*
 * Cuts text into runs and finds a font for each. splitRuns looks up or makes the requested font,
 * cuts the text where GDI's reordering jumps and gives each group to assignRuns, which reports
 * covered stretches to the callback and passes the gaps to further fonts by calling itself. Fonts
 * are found by name in nameIndex_; candidates also stand in fallbackList_, in the order they are
 * tried. The lock has to be re-entrant, because public methods call each other while holding it
 * and callbacks run under it.
 */
#include "drawing/fallback/font_fallback_manager.h"

#include <cstdlib>

#include "drawing/drawing_constants.h"
#include "drawing/fallback/cluster_length.h"
#include "drawing/text/gdi_fonts.h"
#include "drawing/text/screen_dpi.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"

namespace zt {

FontFallbackManager* fontFallback = nullptr;

namespace {

std::vector<String> defaultFaceNames;
int32_t startVersionClass = 0;

// The key is the face name alone, so fonts that differ only in size or style share one entry.
String foldedFaceName(const FontSpec& font) {
    const String& face = font.face.text();
    return caseFold(face, 1, static_cast<int32_t>(face.size()));
}

// The -1 for a missing list or font lets callers add 1 and start at index 0.
int32_t positionIn(const ObjectList* list, const FallbackFont* font) {
    return list && font ? list->indexOf(font) : -1;
}

} // namespace

// What one splitRuns call works on; nested calls have their own.
struct FontFallbackManager::Split {
    // Both references point at the arguments of splitRuns, so a Split must not outlive that call.
    const String& text;
    const FontSpec& requested;
    int32_t variant;
};

FontFallbackManager::FontFallbackManager()
    : FontFallbackManager(isDirectWriteUsable() ? directWriteUnicodeRanges : gdiUnicodeRanges, screenDpi().y) {}

// computeCoverage checks DirectWrite for itself, so where that is usable, coverageFn matters only
// when coveredLength fills a single variant.
FontFallbackManager::FontFallbackManager(CoverageFunction coverageFn, int32_t dpi)
    : coverageFn_(coverageFn)
    , dpi_(dpi > 0 ? dpi : fittedSizeFallbackDpi) {
    // Made here rather than on first use: two threads' first calls would race to make it.
    lock_ = new Mutex;
}

FallbackFont* FontFallbackManager::findFont(const FontSpec& font) {
    MutexGuard guard(*lock_);
    if (!nameIndex_) return nullptr;
    const String key = foldedFaceName(font);
    StringHashNode* node = nameIndex_->find(key);
    if (!node) return nullptr;
    auto* found = dynamic_cast<FallbackFont*>(node->first());
    // An entry with no FallbackFont behind it is removed, and the caller sees the name as unknown.
    if (!found) {
        node->clear();
        nameIndex_->remove(key);
    }
    return found;
}

FallbackFont* FontFallbackManager::createFont(const FontSpec& font, bool appendToList) {
    MutexGuard guard(*lock_);
    host::TEXTMETRICW metrics{};
    {
        ScreenFont screen(font);
        if (!host::GetTextMetricsW(screen.dc(), &metrics)) return nullptr;
    }
    // In spite of its name, this bit is set for fonts of variable pitch.
    auto* made = new FallbackFont(font, metrics.tmPitchAndFamily & host::TMPF_FIXED_PITCH);
    if (!nameIndex_) nameIndex_ = new StringHashMap(fallbackIndexBuckets);
    StringHashNode* node = nameIndex_->findOrAdd(foldedFaceName(font));
    // A stale entry of the name gives way.
    node->clear();
    node->add(made);
    if (appendToList) {
        if (!fallbackList_) fallbackList_ = new ObjectList;
        // The list gets a reference of its own; the pointer returned below carries none for the
        // caller.
        made->addRef();
        fallbackList_->add(made);
    }
    return made;
}

// appendToList counts only for a font made here: one that is already known is not put on the list
// afterwards.
FallbackFont* FontFallbackManager::addFont(const FontSpec& font, bool appendToList) {
    MutexGuard guard(*lock_);
    FallbackFont* found = findFont(font);
    if (!found) found = createFont(font, appendToList);
    if (found) found->prepareCoverage(coverageFn_);
    return found;
}

void FontFallbackManager::setRunCallback(RunCallback callback, void* context) {
    MutexGuard guard(*lock_);
    runCallback_ = callback;
    runContext_ = context;
}

void FontFallbackManager::splitRuns(const String& text, int32_t start, int32_t count, const FontSpec& requested,
                                    RunCallback callback, void* context) {
    const auto size = static_cast<int32_t>(text.size());
    if (text.empty() || count <= 0 || start < 1 || start > size) return;
    if (count > size - start + 1) count = size - start + 1;
    MutexGuard guard(*lock_);
    const RunCallback savedCallback = runCallback_;
    void* const savedContext = runContext_;
    runCallback_ = callback;
    runContext_ = context;
    // A callback may call splitRuns again, so the outer callback is put back on every way out,
    // exceptions included. The guard is declared earlier and therefore destroyed later, so this
    // still happens under the lock.
    struct Restore {
        FontFallbackManager& m;
        RunCallback callback;
        void* context;
        ~Restore() {
            m.runCallback_ = callback;
            m.runContext_ = context;
        }
    } restore{*this, savedCallback, savedContext};

    FallbackFont* font = findFont(requested);
    // The font is made without a place on the list, so it does not become a candidate for other
    // requests.
    if (!font) font = addFont(requested, false);
    if (!font) return;
    font->prepareCoverage(coverageFn_);

    std::vector<host::UINT> order(static_cast<std::size_t>(count));
    host::GCP_RESULTSW results{};
    results.lStructSize = sizeof results;
    results.lpOrder = order.data();
    results.nGlyphs = static_cast<host::UINT>(count * 3 / 2 + 15);
    bool ordered = false;
    {
        ScreenFont screen(requested);
        ordered = host::GetCharacterPlacementW(screen.dc(), text.data() + (start - 1), count, 0, &results,
                                               host::GCP_REORDER) != 0;
    }
    Split split{text, requested, fontStyleVariant(requested.style)};
    int32_t groupStart = 0;
    // For the order 0 1 2 5 4 3 the step of 3 at k = 3 makes two groups of three units. The steps
    // of -1 after it do not cut, which keeps right-to-left text together. If GDI gave no order,
    // everything is one group.
    for (int32_t k = 1; k < count; ++k) {
        const int64_t step = static_cast<int64_t>(order[static_cast<std::size_t>(k)]) -
                             static_cast<int64_t>(order[static_cast<std::size_t>(k - 1)]);
        if (!ordered || std::llabs(step) <= 1) continue;
        assignRuns(split, start + groupStart, start + k - 1, font, true);
        groupStart = k;
    }
    // The loop closes a group only when the next one begins, so the last is still open here.
    assignRuns(split, start + groupStart, start + count - 1, font, true);
}

// A cluster counts only when all its units are covered, so that a mark stays in the same font as
// its base.
bool FontFallbackManager::coversCluster(Split& split, FallbackFont* font, int32_t pos, int32_t length) {
    return font->coveredLength(split.variant, split.text, pos, length, coverageFn_) == length;
}

void FontFallbackManager::assignRuns(Split& split, int32_t first, int32_t last, FallbackFont* font,
                                     bool fromListStart) {
    if (!font->coverageReady()) font->computeCoverage(coverageFn_);
    int32_t pos = first;
    // Each pass takes a covered stretch and then the gap after it. If the font covers units 1, 2
    // and 5 of five, the first pass emits 1 to 2 and passes 3 to 4 on, and the second emits 5.
    // Either stretch holds at least one cluster, so pos moves on each time.
    while (pos <= last) {
        int32_t covered = 0;
        while (pos + covered <= last) {
            const int32_t length = nextClusterLength(split.text, pos + covered, last);
            if (!coversCluster(split, font, pos + covered, length)) break;
            covered += length;
        }
        // With nothing covered there is no run to refuse, and true leads on to measuring the gap.
        const bool accepted = covered > 0 ? emitRun(split, pos, covered, font) : true;
        int32_t c = 0;
        if (accepted) {
            pos += covered;
            while (pos + c <= last) {
                const int32_t length = nextClusterLength(split.text, pos + c, last);
                if (coversCluster(split, font, pos + c, length)) break;
                c += length;
            }
        } else {
            // The callback refused the run, so pos stays and the same units go to the next
            // candidate.
            c = covered;
        }
        if (c > 0) {
            if (FallbackFont* candidate = nextCandidate(split, font, fromListStart))
                assignRuns(split, pos, pos + c - 1, candidate, false);
            else if (runCallback_) {
                // No font is left to try, so the gap goes out in the requested font and the
                // callback's answer changes nothing.
                bool ignored = true;
                runCallback_(runContext_, split.text, pos, c, split.requested, false, ignored);
            }
        }
        pos += c;
    }
}

FallbackFont* FontFallbackManager::nextCandidate(Split& split, FallbackFont* current, bool fromListStart) {
    const ObjectList* list = fallbackList_;
    if (!list) return nullptr;
    // The requested font starts at the head of the list; a candidate goes on after its own place,
    // so a font at index 2 is followed by index 3 and the recursion moves forward.
    const int32_t from = fromListStart ? 0 : positionIn(list, current) + 1;
    for (int32_t i = from; i < list->count(); ++i) {
        auto* f = dynamic_cast<FallbackFont*>(list->get(i));
        if (f && f != current && f->pitchClass() == current->pitchClass()) return f;
    }
    // Fonts of the same pitch class are used up. While current still shares the requested font's
    // class, the search opens to the other class, behind the requested font's place or from 0 when
    // it is not listed. Once a font of the other class is current, the test below answers null,
    // which ends the chain.
    FallbackFont* own = findFont(split.requested);
    if (!own || own->pitchClass() != current->pitchClass()) return nullptr;
    for (int32_t i = positionIn(list, own) + 1; i < list->count(); ++i) {
        auto* f = dynamic_cast<FallbackFont*>(list->get(i));
        if (f && f->pitchClass() != current->pitchClass()) return f;
    }
    return nullptr;
}

bool FontFallbackManager::emitRun(Split& split, int32_t pos, int32_t count, FallbackFont* font) {
    if (count <= 0 || !runCallback_) return false;
    FontSpec run = split.requested;
    run.face = font->font().face;
    // The requested face keeps its requested size; another face is scaled so that its ascent lines
    // up.
    if (!sameFontFace(run, split.requested)) {
        FontExtents target;
        fontExtentsAtDpi(target, split.requested, dpi_);
        run.size = static_cast<float>(font->fittedSize(target, split.requested, dpi_));
    }
    // A callback that leaves this untouched accepts the run.
    bool accepted = true;
    runCallback_(runContext_, split.text, pos, count, run, true, accepted);
    return accepted;
}

// The lock itself is freed here, so no other thread may still be using the manager.
void FontFallbackManager::teardown() {
    if (fallbackList_) {
        fallbackList_->clear();
        fallbackList_->free();
        fallbackList_ = nullptr;
    }
    if (nameIndex_) {
        nameIndex_->clear(true);
        nameIndex_->free();
        nameIndex_ = nullptr;
    }
    if (lock_) lock_->free();
    lock_ = nullptr;
    RefCountedObject::teardown();
}

std::vector<String> buildFallbackFaceList(int32_t versionClass, uint32_t primaryLanguage) {
    std::vector<String> faces;
    if (versionClass >= currentFaceListClass) {
        for (const Char* face : currentGeneralFaces) faces.emplace_back(face);
        const uint8_t preferred = primaryLanguage == languageChinese    ? prefersChinese
                                  : primaryLanguage == languageJapanese ? prefersJapanese
                                  : primaryLanguage == languageKorean   ? prefersKorean
                                                                        : prefersOther;
        // Two passes over one table put the preferred faces first and keep the table's order
        // within each half, with no face listed twice.
        for (const EastAsianFace& f : currentEastAsianFaces)
            if (f.preferredBy & preferred) faces.emplace_back(f.face);
        for (const EastAsianFace& f : currentEastAsianFaces)
            if (!(f.preferredBy & preferred)) faces.emplace_back(f.face);
        return faces;
    }
    for (const Char* face : olderGeneralFaces) faces.emplace_back(face);
    // A class that matches neither test gets the general faces alone.
    if (versionClass >= firstEastAsianClassLow && versionClass <= firstEastAsianClassHigh)
        for (const Char* face : firstEastAsianFaces) faces.emplace_back(face);
    else if (versionClass == secondEastAsianClass)
        for (const Char* face : secondEastAsianFaces) faces.emplace_back(face);
    return faces;
}

const std::vector<String>& fallbackFaceNames() {
    return defaultFaceNames;
}

int32_t fontFallbackVersionClass() {
    return startVersionClass;
}

// addFont computes coverage at once, so loadGdiTextExtensions and makeSharedFullCodePointPage have
// to run earlier for GDI's ranges and the shared page to be used. On a second start the manager
// stays, and faces it already knows are not listed again.
void startFontFallbackModule(int32_t versionClass, uint32_t primaryLanguage) {
    startVersionClass = versionClass;
    FontSpec registration;
    registration.size = fallbackTemplateSize;
    registration.style = 0;
    if (!fontFallback) fontFallback = new FontFallbackManager;
    defaultFaceNames.clear();
    for (const String& face : buildFallbackFaceList(versionClass, primaryLanguage)) {
        // GDI would quietly put another font in place of a missing face, so only installed ones
        // are registered.
        if (!host::isFontFamilyInstalled(face.c_str())) {
            logText(fallbackFaceMissingLog + face);
            continue;
        }
        defaultFaceNames.push_back(face);
        registration.face = FaceName(face);
        fontFallback->addFont(registration, true);
    }
}

// A reference obtained from fallbackFaceNames stays valid after this, but its list is empty.
void stopFontFallbackModule() {
    if (fontFallback) fontFallback->free();
    fontFallback = nullptr;
    defaultFaceNames.clear();
}

} // namespace zt

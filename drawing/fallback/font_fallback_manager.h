#pragma once
// Font fallback: which face draws which characters of a run in a requested font. The manager
// knows every face it has seen by name and keeps a list of default fallback faces; splitRuns
// hands each run, in the face that covers it at the size that lines up with the requested font,
// to a callback. Every public operation holds the manager's mutex, which nested operations
// re-enter, so threads laying out text at the same time take turns.
#include <cstdint>
#include <vector>

#include "drawing/color/font_record.h"
#include "drawing/fallback/fallback_font.h"
#include "drawing/fallback/font_coverage.h"
#include "foundation/containers/hash_map.h"
#include "foundation/containers/object_list.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/threads/sync.h"

namespace zt {

// One run of text from the 1-based start: hasFont is false when no known face covers it (the
// requested font comes then). accepted arrives true; set to false, the characters go on to the
// next candidate face.
using RunCallback = void (*)(void* context, const String& text, int32_t start, int32_t count, const FontSpec& runFont,
                             bool hasFont, bool& accepted);

class FontFallbackManager : public RefCountedObject {
public:
    // At the screen's vertical DPI, DirectWrite's coverage when it is usable, else GDI's.
    FontFallbackManager();
    FontFallbackManager(CoverageFunction coverageFn, int32_t dpi);

    // The font registered under the face name (case folded), or null.
    FallbackFont* findFont(const FontSpec& font);
    // A new font when its text metrics can be read, indexed and, when asked, appended to the list.
    FallbackFont* createFont(const FontSpec& font, bool appendToList);
    FallbackFont* addFont(const FontSpec& font, bool appendToList);
    void setRunCallback(RunCallback callback, void* context);
    void splitRuns(const String& text, int32_t start, int32_t count, const FontSpec& requested, RunCallback callback,
                   void* context);

    // The default fallback faces in order; null before the first is appended.
    ObjectList* fallbackList() const { return fallbackList_; }
    CoverageFunction coverageFunction() const { return coverageFn_; }
    int32_t dpi() const { return dpi_; }

protected:
    void teardown() override;

private:
    struct Split;
    void assignRuns(Split& split, int32_t first, int32_t last, FallbackFont* font, bool fromListStart);
    bool emitRun(Split& split, int32_t pos, int32_t count, FallbackFont* font);
    FallbackFont* nextCandidate(Split& split, FallbackFont* current, bool fromListStart);
    // Whether the font covers the cluster from pos entirely.
    bool coversCluster(Split& split, FallbackFont* font, int32_t pos, int32_t length);

    StringHashMap* nameIndex_ = nullptr;
    ObjectList* fallbackList_ = nullptr;
    Mutex* lock_ = nullptr;
    RunCallback runCallback_ = nullptr;
    void* runContext_ = nullptr;
    CoverageFunction coverageFn_;
    int32_t dpi_;
};

// The process's manager, made by the fallback module.
extern FontFallbackManager* fontFallback;

// The default fallback faces for a Windows version class and the user's primary language.
std::vector<String> buildFallbackFaceList(int32_t versionClass, uint32_t primaryLanguage);
// The faces of the last module start that fontconfig lists, in order.
const std::vector<String>& fallbackFaceNames();
// The Windows version class the module last started with (0 before that).
int32_t fontFallbackVersionClass();
// Module start: makes the manager and registers every installed face of the list; end: frees it.
void startFontFallbackModule(int32_t versionClass, uint32_t primaryLanguage);
void stopFontFallbackModule();

} // namespace zt

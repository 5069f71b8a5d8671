/*
 * Each insertion lays the whole line out again: the text is cut into font runs under a global
 * lock, the runs are put into visual order, and each is placed at a moving pen, which fills the
 * per-character and per-glyph arrays. Carets, clusters and line widths are then read from those
 * arrays, while ranges, underline metrics and single glyphs are measured on a device context held
 * for the length of the call. The running glyph count ties the steps together, being the index of
 * the first glyph of the run in hand. Module start has to precede the first layout, because it
 * creates the lock.
 */
#include "drawing/shaping/shaped_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/drawing_constants.h"
#include "drawing/fallback/font_coverage.h"
#include "drawing/geometry/fixed_point.h"
#include "drawing/shaping/character_placement.h"
#include "drawing/shaping/font_warmup.h"
#include "drawing/text/gdi_fonts.h"
#include "foundation/core/assert.h"
#include "foundation/threads/sync.h"
#include "host/gdi/gdi.h"

namespace zt {

using namespace host;

namespace {

// Run splitting of every line, on every thread, goes through this lock.
GlobalMutex layoutLock = 0;

// The controls that open the directions 1 to 4: LRE, RLE, LRO, RLO.
constexpr Char directionControls[] = {0, 0x202A, 0x202B, 0x202D, 0x202E};
constexpr int32_t directionCount = 5;

// 0 for direction 0 and any value outside the table.
Char directionControl(int32_t direction) {
    // The 0 doubles as "no prefix": orderRuns and placeRun put a control before the text just when
    // this is not 0.
    return direction > 0 && direction < directionCount ? directionControls[direction] : 0;
}

// GCPCLASS_ARABIC has the same value as GCPCLASS_HEBREW, so Arabic glyphs pass the first test too.
// Direction 4 is the right-to-left override and turns Latin glyphs as well; under direction 2, an
// embedding, the glyph's class decides.
bool drawnRightToLeft(char glyphClass, int32_t direction) {
    return glyphClass == GCPCLASS_HEBREW || direction == 4;
}

// Per glyph of a placement: whether some character's order entry points at it.
std::vector<bool> clusterStarts(const std::vector<UINT>& order, std::size_t from, std::size_t count,
                                int32_t glyphCount) {
    std::vector<bool> starts(static_cast<std::size_t>(std::max(glyphCount, 0)), false);
    // An entry at or past the glyph count marks nothing. Order {0, 0, 2} over 3 glyphs gives true,
    // false, true: glyph 1 belongs to the cluster that glyph 0 starts.
    for (std::size_t k = from; k < from + count; ++k)
        if (order[k] < starts.size()) starts[order[k]] = true;
    return starts;
}

} // namespace

// The context every measurement of a line uses: the line's own source when it has one, else the
// screen's.
class ShapedText::MeasureDc {
public:
    explicit MeasureDc(const ShapedText& text)
        : text_(text)
        , own_(!(text.acquireDc_ && text.releaseDc_))
        , dc_(own_ ? GetDC(0) : text.acquireDc_(text.acquireContext_)) {}
    // Goes by the choice made at construction, but reads the release function from the line now,
    // so the line's source must not change while a MeasureDc is alive.
    ~MeasureDc() {
        if (own_)
            ReleaseDC(0, dc_);
        else
            text_.releaseDc_(text_.releaseContext_, dc_);
    }
    // A copy would give the same context back twice.
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    HDC dc() const { return dc_; }

private:
    // Members are initialised in the order declared here: dc_ reads own_, so own_ has to stay in
    // front of it.
    const ShapedText& text_;
    bool own_;
    HDC dc_;
};

// The ink's extent over the line, from the pen's start.
struct ShapedText::Ink {
    // The two edges start inverted, so the first glyph's ink replaces both through min and max.
    int64_t left = std::numeric_limits<int32_t>::max();
    int64_t right = -std::numeric_limits<int32_t>::max();
    bool any = false;
};

ShapedText::ShapedText(const FontSpec& font, int32_t direction)
    : MeasuredText(font, direction) {
    // The negated comparison is also true for NaN, hence the separate test that lets NaN through.
    // The caret arrays get their one entry here because caretSpan(0) reads it even on an empty
    // line.
    FontSpec& own = this->font();
    if (!(own.size > shapedTextMinimumSize) && !std::isnan(own.size)) own.size = shapedTextDefaultSize;
    caretX_.assign(1, 0);
    caretPairs_.assign(1, {});
    charAdvance_.assign(1, 0);
}

Ref<ShapedText> ShapedText::create(const FontSpec& font, int32_t direction) {
    return Ref<ShapedText>::adopt(new ShapedText(font, direction));
}

// Leaves the caret arrays without even the single entry an empty line has, so no caret query may
// follow.
void ShapedText::teardown() {
    text_ = {};
    runs_ = {};
    caretX_ = {};
    caretPairs_ = {};
    charGlyph_ = {};
    glyphs_ = {};
    charAdvance_ = {};
    MeasuredText::teardown();
}

// Does not lay out again: runs already accepted stay until the next insertText asks the new
// filter.
void ShapedText::setRunFilter(RunCallback filter, void* context) {
    runFilter_ = filter;
    runFilterContext_ = context;
}

// Used from the next measurement on. Existing layout results and cached font extents are kept, so
// the source belongs before the first insertText, as in subRun. With one of the two functions
// null, MeasureDc uses the screen.
void ShapedText::setDcSource(AcquireDc acquire, void* acquireContext, ReleaseDc releaser, void* releaseContext) {
    acquireDc_ = acquire;
    acquireContext_ = acquireContext;
    releaseDc_ = releaser;
    releaseContext_ = releaseContext;
}

void ShapedText::insertText(int32_t position, const String& source, int32_t start, int32_t count) {
    const auto size = static_cast<int64_t>(source.size());
    // A start past the end is cut to the last character: start 9 in "abc" gives 3, and a positive
    // count then takes "c". The inner max keeps the clamp's bounds in order for an empty source,
    // where the next line yields 0 characters.
    const int64_t from = std::clamp<int64_t>(start, 1, std::max<int64_t>(size, 1));
    int64_t n = count < 0 ? 0 : std::min<int64_t>(count, size - from + 1);
    // The line's length stays an int32.
    n = std::clamp<int64_t>(n, 0, std::numeric_limits<int32_t>::max() - static_cast<int64_t>(text_.size()));
    const int64_t at = std::clamp<int64_t>(position, 1, static_cast<int64_t>(text_.size()) + 1);
    // A copy first: source may be this line's own text.
    const String piece =
        n > 0 ? source.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)) : String();
    text_.insert(static_cast<std::size_t>(at - 1), piece);
    // Runs even when nothing was inserted, so an empty insertion still renews the runs, for
    // example after a change of run filter.
    layout();
}

void ShapedText::layout() {
    const auto length = static_cast<int32_t>(text_.size());
    // placeRuns and placeRun take the line's length from the base class, so it must be set before
    // them. The arrays below are sized before the early return, which leaves an empty line with
    // one caret at 0.
    setLength(length);
    runs_.clear();
    glyphCount_ = 0;
    glyphs_.clear();
    layoutWidths_ = {};
    charGlyph_.assign(static_cast<std::size_t>(length), 0);
    charAdvance_.assign(static_cast<std::size_t>(length) + 1, 0);
    caretX_.assign(static_cast<std::size_t>(length) + 1, 0);
    caretPairs_.assign(static_cast<std::size_t>(length) + 1, {});
    if (length == 0) return;
    {
        // The lock covers the splitting, during which receiveRun fills runs_ and asks the run
        // filter; placing the runs happens after it is let go.
        GlobalMutexGuard guard(layoutLock);
        if (fontFallback)
            fontFallback->splitRuns(text_, 1, length, font(), receiveRun, this);
        else
            // Without fallback the line font takes the whole line.
            runs_.push_back({font(), 0, length, 0, 0, true});
    }
    placeRuns();
}

void ShapedText::receiveRun(void* context, const String& text, int32_t start, int32_t count, const FontSpec& runFont,
                            bool hasFont, bool& accepted) {
    // Runs without a font are kept without asking the filter. A refused run never enters runs_:
    // its characters get no glyphs and keep the zeros layout() stored for them. Start arrives
    // 1-based and is stored 0-based.
    auto* self = static_cast<ShapedText*>(context);
    accepted = true;
    if (hasFont && self->runFilter_)
        self->runFilter_(self->runFilterContext_, text, start, count, runFont, hasFont, accepted);
    if (!accepted) return;
    ShapedRun run{runFont, start - 1, count, 0, 0, hasFont};
    if (!hasFont) run.font.face = FaceName(uncoveredRunFace);
    self->runs_.push_back(run);
}

String ShapedText::runText(const ShapedRun& run, int32_t offset, int32_t count) const {
    // One substitute per character keeps the count, so the placement's order entries still match
    // the line's characters one to one.
    if (!run.hasFont) return String(static_cast<std::size_t>(count), uncoveredRunCharacter);
    return text_.substr(static_cast<std::size_t>(run.start + offset), static_cast<std::size_t>(count));
}

int32_t embeddingAfter(const String& text, const ShapedRun& run, int32_t direction) {
    // The last control in the run wins: U+202A followed later by U+202E answers 4. Directions are
    // tried from 1, because directionControl(0) is 0 and would match a null character in the text.
    for (int32_t k = run.start; k < run.start + run.count; ++k)
        for (int32_t d = 1; d < directionCount; ++d)
            if (text[static_cast<std::size_t>(k)] == directionControl(d)) direction = d;
    return direction;
}

void ShapedText::placeRuns() {
    const int32_t length = this->length();
    if (length == 0 || runs_.empty()) return;
    Ink ink;
    int64_t pen = 0;
    MeasureDc dc(*this);
    // A single run has nothing to be ordered against. This must come before the loop, since pen
    // positions depend on the runs' final order.
    if (runs_.size() > 1) orderRuns(dc.dc());
    int32_t direction = this->direction();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        ShapedRun& run = runs_[i];
        {
            // Scoped so that one run's font selection ends before the next run's begins; placeRun
            // relies on the run's font being selected.
            SelectedFont selected(dc.dc(), run.font);
            placeRun(run, saturateToInt32(pen), dc.dc(), direction, ink);
        }
        pen += run.width;
        if (i + 1 < runs_.size()) direction = embeddingAfter(text_, run, direction);
        // Raised after placeRun, which uses the old value as the index of this run's first glyph.
        glyphCount_ += run.glyphCount;
    }
    // The entry past the last character belongs to no glyph and is marked with -1.
    charAdvance_[static_cast<std::size_t>(length)] = -1;
    // The three parts add up to the advance: ink from -1 to 18 with the pen at 20 gives leading
    // -1, inner 19, trailing 2. Without ink they stay 0.
    if (ink.any) {
        layoutWidths_.leading = saturateToInt32(ink.left);
        layoutWidths_.inner = saturateToInt32(ink.right - ink.left);
        layoutWidths_.trailing = saturateToInt32(pen - ink.right);
    }
    layoutWidths_.advance = saturateToInt32(pen);
}

// Places the whole line in the line font just to learn the visual order, cuts runs whose
// characters are not side by side, then sorts the pieces from left to right. If a run's six
// characters stand at 0, 1, 4, 3, 2, 5, it becomes pieces of 2, 3 and 1 characters.
void ShapedText::orderRuns(HDC dc) {
    const Char control = directionControl(direction());
    String line;
    if (control) line += control;
    line += text_;
    CharacterPlacement p;
    {
        SelectedFont selected(dc, font());
        characterPlacement(p, dc, line.data(), static_cast<int32_t>(line.size()), layoutPlacementFlags, orderRunsMask);
    }
    // The prefix's own entry is not a character of the line.
    const std::size_t skip = control ? 1 : 0;
    auto position = [&](int32_t k) { return static_cast<int64_t>(p.order[static_cast<std::size_t>(k) + skip]); };
    // Per glyph: the next glyph that starts a cluster, so that two characters count as visual
    // neighbours when one's cluster ends where the other's begins. A cluster of several glyphs (a
    // base and its marks) is no jump, and cutting there would shape the two halves apart.
    const int32_t produced = p.glyphCount();
    const std::vector<bool> starts = clusterStarts(p.order, skip, text_.size(), produced);
    // The extra last entry holds the glyph count and ends the last cluster. With starts true,
    // false, true over 3 glyphs the table is {2, 2, 3, 3}, so the cluster at glyph 0 ends at 2.
    std::vector<int64_t> nextStart(starts.size() + 1, produced);
    for (std::size_t g = starts.size(); g-- > 0;)
        nextStart[g] = g + 1 < starts.size() && starts[g + 1] ? static_cast<int64_t>(g + 1) : nextStart[g + 1];
    auto clusterEnd = [&](int64_t g) { return g >= 0 && g < produced ? nextStart[g] : g + 1; };
    auto neighbours = [&](int32_t a, int32_t b) {
        // Both directions are tried, since positions fall from character to character in
        // right-to-left text. Equal positions are characters of one ligature, which must not be
        // cut.
        const int64_t pa = position(a), pb = position(b);
        return pa == pb || clusterEnd(pa) == pb || clusterEnd(pb) == pa;
    };

    // A rest is appended to runs_ and the size is read afresh on each turn, so the loop reaches it
    // later and can cut it again. Runs are addressed by index because push_back may move them.
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        for (int32_t j = 1; j < runs_[i].count; ++j) {
            const int32_t k = runs_[i].start + j;
            if (neighbours(k - 1, k)) continue;
            ShapedRun rest = runs_[i];
            rest.start = k;
            rest.count = runs_[i].count - j;
            runs_[i].count = j;
            runs_.push_back(rest);
            break;
        }
    }
    auto leftmost = [&](const ShapedRun& run) {
        // The two ends are enough for a piece that runs one way: its first character is leftmost
        // from left to right, its last from right to left.
        return std::min(position(run.start), position(run.start + run.count - 1));
    };
    // Neighbours are exchanged on a strict "less", so runs with equal positions keep their order.
    for (std::size_t pass = runs_.size(); pass > 1; --pass)
        for (std::size_t i = 0; i + 1 < pass; ++i)
            if (leftmost(runs_[i + 1]) < leftmost(runs_[i])) std::swap(runs_[i], runs_[i + 1]);
}

// Shapes one run, drops the direction prefix's glyph, and stores glyphs, advances, carets and
// pairs under the run's characters. The run's font must be selected in dc, and glyphCount_ must
// still count just the runs before this one. The resulting run.width moves the caller's pen.
void ShapedText::placeRun(ShapedRun& run, int32_t pen, HDC dc, int32_t direction, Ink& ink) {
    const Char control = directionControl(direction);
    String s;
    if (control) s += control;
    s += runText(run, 0, run.count);
    CharacterPlacement p;
    characterPlacement(p, dc, s.data(), static_cast<int32_t>(s.size()), layoutPlacementFlags, placeRunMask);
    int32_t produced = p.glyphCount();
    const std::size_t offset = control ? 1 : 0;
    const auto count = static_cast<std::size_t>(run.count);
    std::vector<int64_t> order(count);
    // Skips the prefix's entry, so that index k is the run's k-th character from here on.
    for (std::size_t k = 0; k < count; ++k) order[k] = p.order[k + offset];
    std::vector<int32_t> dx(p.dx.begin(), p.dx.begin() + produced);
    std::vector<char> classes(p.classes.begin(), p.classes.begin() + produced);
    std::vector<uint16_t> glyphs(p.glyphs.begin(), p.glyphs.begin() + produced);
    if (control) {
        // The prefix's glyph goes wherever the placement put it, first or last; one that a
        // character of the run shares stays, as the character's.
        const int64_t prefix = p.order[0];
        const bool shared = std::find(order.begin(), order.end(), prefix) != order.end();
        if (!shared && prefix >= 0 && prefix < produced) {
            dx.erase(dx.begin() + prefix);
            classes.erase(classes.begin() + prefix);
            glyphs.erase(glyphs.begin() + prefix);
            // Closes the gap left by the erased glyph: a prefix at 0 turns order {1, 2, 3} into
            // {0, 1, 2}, while a prefix at 3 leaves {2, 1, 0} as it is.
            for (int64_t& o : order)
                if (o > prefix) --o;
            --produced;
        }
    }
    const std::size_t base = static_cast<std::size_t>(run.start);
    run.glyphCount = produced;
    run.width = 0;
    if (produced <= 0) {
        // Nothing to place: every caret of the run stands at the pen.
        run.glyphCount = 0;
        for (std::size_t k = 0; k < count; ++k) {
            caretX_[base + k] = pen;
            // The index the next placed glyph would get. If no glyph follows, it equals
            // glyphCount() and is no valid index for glyphInfo.
            charGlyph_[base + k] = glyphCount_;
        }
        if (run.start + run.count == length()) caretX_[static_cast<std::size_t>(length())] = pen;
        return;
    }
    // A broken answer must not send a character past the glyphs.
    for (int64_t& o : order) o = std::clamp<int64_t>(o, 0, produced - 1);

    const auto glyphTotal = static_cast<std::size_t>(produced);
    std::vector<bool> starts(glyphTotal, false);
    std::vector<int32_t> glyphChar(glyphTotal, 0);
    int64_t end = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto g = static_cast<std::size_t>(order[k]);
        charGlyph_[base + k] = glyphCount_ + static_cast<int32_t>(g);
        // When characters share a glyph the last one keeps it: two characters ligated into glyph 0
        // leave glyphChar[0] at 1. The pair step at the end builds on this.
        glyphChar[g] = static_cast<int32_t>(k);
        starts[g] = true;
        // The advance of the character's own glyph: in right-to-left and ligated runs the glyph
        // at the character's index is another character's.
        charAdvance_[base + k] = dx[g];
        end = std::max<int64_t>(end, order[k] + 1);
    }
    while (end < produced && glyphs[static_cast<std::size_t>(end)] != 0) ++end;
    // A glyph that no character points at goes to the character of the glyph before it: order {0,
    // 2} over 3 glyphs gives {0, 0, 1}.
    for (std::size_t g = 1; g < glyphTotal; ++g)
        if (!starts[g]) glyphChar[g] = glyphChar[g - 1];
    // The advances from a glyph that starts a cluster to the next one that does.
    auto clusterWidth = [&](std::size_t g) {
        // With advances {7, 3, 8} and clusters starting at glyphs 0 and 2, the widths are 10 and
        // 8.
        int64_t w = dx[g];
        for (std::size_t h = g + 1; h < glyphTotal && !starts[h]; ++h) w += dx[h];
        return w;
    };

    // Grows by the full glyph count, though just the glyphs before end are copied and the rest
    // stay 0. That keeps glyphs_ in step with glyphCount_, on which glyphInfo's offsets rest.
    glyphs_.resize(static_cast<std::size_t>(glyphCount_) + glyphTotal, 0);
    std::copy(glyphs.begin(), glyphs.begin() + end, glyphs_.begin() + glyphCount_);

    std::vector<ABC> abc(static_cast<std::size_t>(end));
    // If the widths can't be had, zeros stand in: the ink then spans the glyphs' pen positions,
    // and the advances are unaffected.
    if (!gdiAbcWidthsByGlyph(dc, glyphs.data(), static_cast<int32_t>(end), 0, static_cast<int32_t>(end), abc.data()))
        std::fill(abc.begin(), abc.end(), ABC{});
    int64_t x = pen;
    for (std::size_t g = 0; g < static_cast<std::size_t>(end); ++g) {
        // The ink may reach outside the advance: at x 10 with abcA -1 and abcB 8 it covers 9 to
        // 17.
        ink.left = std::min<int64_t>(ink.left, x + abc[g].abcA);
        ink.right = std::max<int64_t>(ink.right, x + abc[g].abcA + abc[g].abcB);
        ink.any = true;
        x += dx[g];
    }
    run.width = saturateToInt32(x - pen);

    // Carets: a character's glyph's x, moved to the cluster's right edge when it reads right to
    // left.
    std::vector<int64_t> xs(glyphTotal, 0);
    for (std::size_t g = 1; g < glyphTotal; ++g) xs[g] = xs[g - 1] + dx[g - 1];
    std::vector<bool> moved(glyphTotal, false);
    for (std::size_t k = 0; k < count; ++k) {
        const auto g = static_cast<std::size_t>(order[k]);
        // Each glyph is moved once at most; a second character of the same ligature would
        // otherwise push the caret a further cluster width to the right.
        if ((k > 0 && order[k] == order[k - 1]) || moved[g]) continue;
        if (!drawnRightToLeft(classes[g], direction)) continue;
        // Three right-to-left characters with order {2, 1, 0} and advances {5, 6, 7} have glyphs
        // at 0, 5 and 11. Moved to their right edges these give carets 18, 11 and 5 from the pen.
        xs[g] += clusterWidth(g);
        moved[g] = true;
    }
    for (std::size_t k = 0; k < count; ++k)
        caretX_[base + k] = saturateToInt32(pen + xs[static_cast<std::size_t>(order[k])]);
    // The run that holds the line's last character also sets the caret after it, wherever the run
    // stands visually. In the right-to-left example above it is 5 - 5 = 0, the run's left edge.
    if (run.start + run.count == length() && count > 0) {
        const auto g = static_cast<std::size_t>(order[count - 1]);
        const int64_t u = drawnRightToLeft(classes[g], direction) ? -clusterWidth(g) : clusterWidth(g);
        const auto last = static_cast<std::size_t>(length());
        caretX_[last] = saturateToInt32(caretX_[last - 1] + u);
    }

    // Pairs from the glyphs left to right: a cluster's first glyph sets its character's pair, the
    // glyphs after it (marks) widen it rather than start it again at their own x.
    int64_t o = 0;
    for (std::size_t g = 0; g < glyphTotal; ++g) {
        CaretPair& pair = caretPairs_[base + static_cast<std::size_t>(glyphChar[g])];
        // A Latin glyph of advance 6 at the pen gives {0, 6}, a Hebrew one {6, 0}. A mark of
        // advance 2 after it widens these to {0, 8} and {8, 0}.
        const int32_t left = saturateToInt32(pen + o), right = saturateToInt32(pen + o + dx[g]);
        const bool first = starts[g] || g == 0;
        switch (classes[g]) {
        case GCPCLASS_LATIN:
        case GCPCLASS_LATINNUMBER:
            pair = {first ? left : pair.start, right};
            break;
        case GCPCLASS_HEBREW:
        case GCPCLASS_LOCALNUMBER:
            pair = {right, first ? left : pair.end};
            break;
        // Other classes leave the pair untouched, but their advance still moves o for the glyphs
        // that follow.
        default:
            break;
        }
        o += dx[g];
    }
    // The characters of a ligature before its last one collapse onto that one's start.
    for (std::size_t k = count; k-- > 1;)
        if (charGlyph_[base + k - 1] == charGlyph_[base + k]) {
            // Going backwards carries the start through longer ligatures: if the last of three
            // characters has {0, 12}, the two before it both become {0, 0}.
            const int32_t startX = caretPairs_[base + k].start;
            caretPairs_[base + k - 1] = {startX, startX};
        }
}

void ShapedText::fontExtents(FontExtents& out) {
    // Height 0 stands for "not measured yet". The cache outlives new layouts, as it depends on the
    // line font and not on the text.
    if (extentsCache_.height == 0) {
        MeasureDc dc(*this);
        SelectedFont selected(dc.dc(), font());
        fontExtentsOnDc(dc.dc(), extentsCache_);
    }
    out = extentsCache_;
}

std::pair<int32_t, int32_t> ShapedText::caretSpan(int32_t index) {
    const auto i = static_cast<std::size_t>(std::clamp(index, 0, length()));
    if (i == 0) return {caretX_[0], caretX_[0]};
    // Entry i - 1 is the caret of the 1-based character i, entry i that of the next one in text
    // order. Carets {0, 6, 10} give {6, 10} for index 2; in right-to-left text the second is the
    // smaller.
    return {caretX_[i - 1], caretX_[i]};
}

bool ShapedText::isClusterContinuation(int32_t index) {
    // The index is 1-based, and the first character has none before it to share a glyph with.
    if (index < 2 || index > length()) return false;
    const auto i = static_cast<std::size_t>(index);
    return charGlyph_[i - 2] == charGlyph_[i - 1];
}

void ShapedText::outlineMetrics(int32_t& position, int32_t& thickness) {
    MeasureDc dc(*this);
    SelectedFont selected(dc.dc(), font());
    // Zeroed first, so a font without outline metrics answers 0 for both values.
    OUTLINETEXTMETRICA metrics{};
    GetOutlineTextMetricsA(dc.dc(), sizeof metrics, &metrics);
    position = metrics.otmsUnderscorePosition;
    thickness = metrics.otmsUnderscoreSize;
}

int32_t ShapedText::underlineThickness() {
    int32_t position = 0, thickness = 0;
    outlineMetrics(position, thickness);
    return thickness;
}

int32_t ShapedText::underlinePosition() {
    int32_t position = 0, thickness = 0;
    outlineMetrics(position, thickness);
    return position;
}

int32_t ShapedText::measureRange(int32_t start, int32_t count) {
    if (count <= 0 || runs_.empty()) return 0;
    // A start below 1 counts as 1 without shortening the count. In 64 bits the sum with a huge
    // count can't overflow.
    const int64_t first = int64_t(std::max(start, 1)) - 1;
    const int64_t last = first + count;
    MeasureDc dc(*this);
    int64_t width = 0, covered = 0;
    bool started = false;
    // The runs stand in visual order, so a range may be found in scattered pieces; covered ends
    // the walk once all its characters are measured. For runs of 4 and 6 characters, start 3 and
    // count 4 take two from each.
    for (const ShapedRun& run : runs_) {
        const int64_t runEnd = int64_t(run.start) + run.count;
        if (!started && runEnd <= first) continue;
        started = true;
        const int64_t from = std::max<int64_t>(first, run.start), to = std::min(last, runEnd);
        if (to > from) {
            const String piece = runText(run, static_cast<int32_t>(from - run.start), static_cast<int32_t>(to - from));
            SelectedFont selected(dc.dc(), run.font);
            SIZE extent{};
            if (GetTextExtentPoint32W(dc.dc(), piece.data(), static_cast<int32_t>(piece.size()), &extent))
                width += extent.cx;
            covered += to - from;
        }
        if (covered >= count) break;
    }
    return saturateToInt32(width);
}

void ShapedText::widths(TextWidths& out) {
    out = length() == 0 ? TextWidths{} : layoutWidths_;
}

Ref<MeasuredText> ShapedText::subRun(int32_t start, int32_t count) {
    Ref<ShapedText> piece = create(font(), direction());
    // Set before the insertion, which lays the text out at once and would otherwise measure on the
    // screen's context.
    piece->setDcSource(acquireDc_, acquireContext_, releaseDc_, releaseContext_);
    piece->insertText(1, text_, start, count);
    return piece;
}

void ShapedText::paintBounds(Rect& out, PixelPoint p) {
    MeasuredText::paintBounds(out, p);
    const int32_t versionClass = fontFallbackVersionClass();
    // Widened in 64 bits, so a right edge already at the int32 maximum stays there.
    if (std::find(shapedPaintPixelClasses.begin(), shapedPaintPixelClasses.end(), versionClass) !=
        shapedPaintPixelClasses.end())
        out.right = saturateToInt32(int64_t(out.right) + 1);
}

int32_t ShapedText::glyphCount() {
    return glyphCount_;
}

void ShapedText::glyphInfo(int32_t glyph, GlyphInfo& out) {
    ZT_ASSERT(glyph >= 0 && glyph < glyphCount_,
              "glyph " + std::to_string(glyph) + " of a line of " + std::to_string(glyphCount_));
    out = {};
    out.glyph = glyphs_[static_cast<std::size_t>(glyph)];
    out.fontText = fontSpecText(font());
    out.size = font().size;
    // Becomes the index inside the run: with runs of 3 and 4 glyphs, glyph 5 ends as g 2 and
    // firstGlyph 3, and x holds the first run's width.
    int32_t g = glyph;
    int64_t x = 0;
    std::size_t firstGlyph = 0;
    std::size_t i = 0;
    while (i < runs_.size() && g >= runs_[i].glyphCount) {
        g -= runs_[i].glyphCount;
        x += runs_[i].width;
        firstGlyph += static_cast<std::size_t>(runs_[i].glyphCount);
        ++i;
    }
    ZT_ASSERT(i < runs_.size(), "glyph past the runs");
    const ShapedRun& run = runs_[i];
    out.fontText = fontSpecText(run.font);
    out.size = run.font.size;
    MeasureDc dc(*this);
    SelectedFont selected(dc.dc(), run.font);
    FontExtents extents;
    fontExtentsOnDc(dc.dc(), extents);
    out.ascent = extents.ascent;
    out.descent = extents.descent;
    const String s = runText(run, 0, run.count);
    CharacterPlacement p;
    // Layout keeps advances per character, not per glyph, so the run is placed again, this time
    // without a direction prefix. Glyphs beyond this placement count as 0 wide.
    characterPlacement(p, dc.dc(), s.data(), static_cast<int32_t>(s.size()), glyphInfoPlacementFlags, placeRunMask);
    const int32_t placed = p.glyphCount();
    auto advanceOf = [&](int32_t h) { return h < placed ? p.dx[static_cast<std::size_t>(h)] : 0; };
    for (int32_t h = 0; h < g; ++h) x += advanceOf(h);
    std::vector<ABC> abc(static_cast<std::size_t>(run.glyphCount));
    if (gdiAbcWidthsByGlyph(dc.dc(), glyphs_.data() + firstGlyph, run.glyphCount, 0, run.glyphCount, abc.data())) {
        const ABC& w = abc[static_cast<std::size_t>(g)];
        out.a = w.abcA;
        out.b = static_cast<int32_t>(w.abcB);
        out.c = w.abcC;
    } else {
        // Without ABC widths the whole advance goes into b, so the sum below still gives the
        // advance.
        out.b = advanceOf(g);
    }
    out.advance = saturateToInt32(int64_t(out.a) + out.b + out.c);
    out.height = saturateToInt32(int64_t(out.ascent) + out.descent);
    out.x = saturateToInt32(x);
}

void startShapedTextModule() {
    // Must run before any line gets text, since layout() takes this lock.
    createGlobalMutex(layoutLock);
    fontWarmupFactory = makeFontWarmupThread;
}

} // namespace zt

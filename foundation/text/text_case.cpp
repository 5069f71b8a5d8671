// Case mapping, Unicode simple case folding and the comparisons built on it.
#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/text/utf16.h"
#include "host/kernel/code_pages.h"

namespace zt {

namespace {

// With 256 code points to a page, 0x1100 pages cover 0..0x10FFFF.
constexpr int32_t foldPageCount = 0x1100;
constexpr int32_t foldBufferUnits = 1024;

// 256 folded values (low 16 bits; the plane is added back on lookup), chained for freeing.
class CaseFoldPage : public RefCountedObject {
public:
    // Every entry starts as its own code point, so those without a folding come back unchanged.
    // Page 0x104 has plane base 0x10000 and first value 0x0400, which add up to 0x10400.
    explicit CaseFoldPage(int32_t number)
        : planeBase_((static_cast<uint32_t>(number) << 8) & 0xFF0000) {
        for (int32_t i = 0; i < 256; ++i) values_[i] = static_cast<uint16_t>((number << 8) + i);
    }
    uint32_t fold(uint32_t codePoint) const { return planeBase_ + values_[codePoint & 0xFF]; }
    // The cast drops the plane of folded, so this is correct only for a folding within the page's
    // own plane.
    void setFolded(uint32_t codePoint, uint32_t folded) { values_[codePoint & 0xFF] = static_cast<uint16_t>(folded); }
    CaseFoldPage* next = nullptr;

private:
    uint16_t values_[256];
    uint32_t planeBase_;
};

// A null entry means that nothing in that page folds. The table only points at the pages; the
// chain from firstFoldPage is what frees them.
CaseFoldPage* foldPages[foldPageCount];
CaseFoldPage* firstFoldPage = nullptr;

uint8_t upperAscii[128];
uint8_t lowerAscii[128];
// Indexed by the direction passed to mapCase, so the order must match caseUpper and caseLower.
const uint8_t* asciiCase[2] = {upperAscii, lowerAscii};

void buildAsciiCaseTables() {
    for (int32_t c = 0; c < 128; ++c) {
        upperAscii[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        lowerAscii[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
}

void buildCaseFoldTables() {
    host::forEachSimpleCaseFolding([](uint32_t codePoint, uint32_t folded) {
        // The pages keep the plane of the code point; Unicode folds inside the plane.
        if ((codePoint & 0xFF0000) != (folded & 0xFF0000)) return;
        // A reference to the table slot, so that assigning the new page also enters it in the
        // table.
        CaseFoldPage*& page = foldPages[codePoint >> 8];
        if (!page) {
            page = new CaseFoldPage(static_cast<int32_t>(codePoint >> 8));
            page->next = firstFoldPage;
            firstFoldPage = page;
        }
        page->setFolded(codePoint, folded);
    });
}

void freeCaseFoldTables() {
    while (firstFoldPage) {
        CaseFoldPage* page = firstFoldPage;
        // The link is read before the page is released, since the page may be gone afterwards.
        firstFoldPage = page->next;
        page->free();
    }
    // Clears the pointers to freed pages; lookups then return their input, and a new build starts
    // from an empty table.
    std::fill(std::begin(foldPages), std::end(foldPages), nullptr);
}

// The code point at offset i of text (a pair inside [.., end) read whole) and its unit count.
uint32_t codePointAt(const Char* text, int32_t i, int32_t end, int32_t& units) {
    uint32_t unit = text[i];
    // A high surrogate that is last in the range, or has no low one behind it, is returned as a
    // single unit.
    if (isHighSurrogate(unit) && i + 1 < end && isLowSurrogate(text[i + 1])) {
        units = 2;
        return combineSurrogates(unit, text[i + 1]);
    }
    units = 1;
    return unit;
}

} // namespace

// The leading ASCII run is mapped by table; from the first other character on, the system maps all
// the rest, later ASCII included. For "abcÄde" the table handles "abc" and the system "Äde".
String mapCase(const String& text, int32_t start, int32_t count, int32_t direction) {
    ZT_ASSERT(direction == caseUpper || direction == caseLower, "case direction must be 0 or 1");
    TextRange range = clampTextRange(text.size(), start, count);
    String result;
    if (range.count == 0) return result;
    const uint8_t* table = asciiCase[direction];
    int32_t i = range.offset;
    int32_t end = range.offset + range.count;
    result.reserve(range.count);
    while (i < end && text[i] < 0x80) result.push_back(table[text[i++]]);
    if (i == end) return result;
    // The system functions change their buffer in place, so they get a copy.
    String rest(text, i, end - i);
    uint32_t length = static_cast<uint32_t>(rest.size());
    uint32_t mapped =
        direction == caseUpper ? host::CharUpperBuffW(rest.data(), length) : host::CharLowerBuffW(rest.data(), length);
    result.append(rest, 0, std::min(mapped, length));
    return result;
}

String upperCase(const String& text) {
    return mapCase(text, 1, static_cast<int32_t>(text.size()), caseUpper);
}
String upperCase(const String& text, int32_t count) {
    return mapCase(text, 1, count, caseUpper);
}
String upperCaseRange(const String& text, int32_t start, int32_t count) {
    return mapCase(text, start, count, caseUpper);
}
String lowerCase(const String& text) {
    return mapCase(text, 1, static_cast<int32_t>(text.size()), caseLower);
}
String lowerCaseRange(const String& text, int32_t start, int32_t count) {
    return mapCase(text, start, count, caseLower);
}

uint32_t foldCodePoint(uint32_t codePoint) {
    // A larger value would index past the end of foldPages.
    if (codePoint > 0x10FFFF) return codePoint;
    const CaseFoldPage* page = foldPages[codePoint >> 8];
    return page ? page->fold(codePoint) : codePoint;
}

String caseFold(const String& text, int32_t start, int32_t count) {
    TextRange range = clampTextRange(text.size(), start, count);
    String result;
    result.reserve(range.count);
    int32_t i = range.offset;
    int32_t end = range.offset + range.count;
    Char buffer[foldBufferUnits];
    while (i < end) {
        int32_t filled = 0;
        while (i < end && filled < foldBufferUnits) {
            int32_t units = 0;
            uint32_t folded = foldCodePoint(codePointAt(text.data(), i, end, units));
            Char second = 0;
            // A pair that no longer fits waits for the next pass.
            if (folded > 0xFFFF && filled + 2 > foldBufferUnits) break;
            if (codePointToUtf16(folded, buffer[filled], second)) buffer[++filled] = second;
            ++filled;
            // Moves on only after the folded character is stored, so leaving the loop early makes
            // the next pass read the same character again. With 1023 units filled, a pair would
            // need 1025.
            i += units;
        }
        result.append(buffer, filled);
    }
    return result;
}

int32_t compareTextIgnoringCase(const String& a, const String& b, int32_t start, int32_t count) {
    return compareTextIgnoringCase(a, b, start, start, count);
}

// Only the length both ranges have in common is compared, so "abc" and "ABCD" with count 4 give 0.
// Callers that care about length must compare it themselves, as compareTextRanges and
// sameTextIgnoringCase do.
int32_t compareTextIgnoringCase(const String& a, const String& b, int32_t startA, int32_t startB, int32_t count) {
    TextRange ra = clampTextRange(a.size(), startA, count);
    TextRange rb = clampTextRange(b.size(), startB, count);
    int32_t n = std::min(ra.count, rb.count);
    const Char* pa = a.data() + ra.offset;
    const Char* pb = b.data() + rb.offset;
    int32_t k = 0;
    while (k < n && pa[k] == pb[k]) ++k;
    if (k == n) return 0;
    // Read a pair whose low halves differ as a whole.
    if (k > 0 && isHighSurrogate(pa[k - 1])) --k;
    while (true) {
        int32_t unitsA = 0, unitsB = 0;
        uint32_t fa = foldCodePoint(codePointAt(pa, k, n, unitsA));
        uint32_t fb = foldCodePoint(codePointAt(pb, k, n, unitsB));
        // Both sides share the index k, so it moves by two only when both read a pair. Folding
        // keeps the plane, so a pair never equals a single unit, and the mixed case always returns
        // on the next line.
        k += unitsA == 2 && unitsB == 2 ? 2 : 1;
        if (fa != fb || k >= n) return static_cast<int32_t>(fa) - static_cast<int32_t>(fb);
    }
}

int32_t compareTextRanges(const String& a, const String& b, int32_t startA, int32_t startB, int32_t countA,
                          int32_t countB) {
    TextRange ra = clampTextRange(a.size(), startA, countA);
    TextRange rb = clampTextRange(b.size(), startB, countB);
    int32_t common = std::min(ra.count, rb.count);
    // The clamped offsets are 0-based and the comparison takes 1-based starts, hence the + 1.
    // Length decides only when the common part is equal: "ab" against "ABC" gives 2 - 3 = -1.
    int32_t r = compareTextIgnoringCase(a, b, ra.offset + 1, rb.offset + 1, common);
    return r != 0 || ra.count == rb.count ? r : ra.count - rb.count;
}

int32_t compareText(const String& a, const String& b, bool ignoreCase) {
    if (ignoreCase)
        return compareTextRanges(a, b, 1, 1, static_cast<int32_t>(a.size()), static_cast<int32_t>(b.size()));
    // This branch compares UTF-16 units, not code points, so a surrogate pair sorts below
    // U+E000..U+FFFF here but above them when case is ignored.
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
    return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

bool sameTextIgnoringCase(const String& a, const String& b) {
    // The size test is needed because the comparison ignores surplus text. It loses no match,
    // since folding within a plane keeps the number of units.
    return a.size() == b.size() && compareTextIgnoringCase(a, b, 1, static_cast<int32_t>(a.size())) == 0;
}

// Must run before any case mapping or folding: until then the ASCII tables hold zeros, which
// mapCase would write out as characters, and folding changes nothing.
void startTextModule() {
    buildAsciiCaseTables();
    buildCaseFoldTables();
}

// The ASCII tables stay filled; only folding falls back to returning its input.
void stopTextModule() {
    freeCaseFoldTables();
}

} // namespace zt

/*
 * Splits a code point into a page number and an index in the page, its low eight bits. addRange
 * cuts a range at page borders and addPageRange stores each piece, making pages as they are
 * needed. A filled slot holds one counted reference, so several slots and sets can hold the shared
 * full page, which is used only if it was made before the range is added.
 */
#include "drawing/fallback/code_point_set.h"

#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr int32_t lastPageIndex = codePointPageSize - 1;
constexpr uint32_t pageShift = 8;
constexpr uint32_t lowByteMask = 0xFF;
// The page array starts with room for this many pages and doubles.
constexpr int32_t firstPageCapacity = 4;
// Beyond the last code point there are no pages.
constexpr uint32_t lastCodePoint = 0x10FFFF;

FullCodePointPage* fullPage = nullptr;

} // namespace

bool CodePointPage::contains(int32_t index) const {
    if (index < 0 || index > lastPageIndex) return false;
    return (bits_[index / 64] >> (index % 64)) & 1;
}

void CodePointPage::addRange(int32_t from, int32_t to) {
    for (int32_t i = from < 0 ? 0 : from; i <= to && i <= lastPageIndex; ++i) bits_[i / 64] |= uint64_t{1} << (i % 64);
}

FullCodePointPage* sharedFullCodePointPage() {
    return fullPage;
}

void makeSharedFullCodePointPage() {
    if (!fullPage) fullPage = new FullCodePointPage;
}

// Drops one reference; sets that still hold the page keep it alive until their own teardown.
void releaseSharedFullCodePointPage() {
    if (fullPage) fullPage->free();
    fullPage = nullptr;
}

void CodePointSet::addRange(uint32_t first, uint32_t last) {
    if (last > lastCodePoint) last = lastCodePoint;
    if (first > last) return;
    // The range 0x1F0 to 0x305 becomes page 1 from 240 to 255, page 2 whole and page 3 from 0 to
    // 5.
    const uint32_t firstPage = first >> pageShift;
    const uint32_t lastPage = last >> pageShift;
    for (uint32_t p = firstPage; p <= lastPage; ++p) {
        const int32_t from = p == firstPage ? static_cast<int32_t>(first & lowByteMask) : 0;
        const int32_t to = p == lastPage ? static_cast<int32_t>(last & lowByteMask) : lastPageIndex;
        addPageRange(static_cast<int32_t>(p), from, to);
    }
}

void CodePointSet::addPageRange(int32_t page, int32_t from, int32_t to) {
    ZT_ASSERT(page >= 0, "code point page below 0");
    if (page >= capacity()) {
        // Page 9 on an empty set takes the room from 4 to 8 to 16.
        std::size_t room = pages_.empty() ? firstPageCapacity : pages_.size();
        while (room <= static_cast<std::size_t>(page)) room *= 2;
        pages_.resize(room, nullptr);
    }
    CodePointPage*& slot = pages_[static_cast<std::size_t>(page)];
    if (!slot) {
        if (from == 0 && to == lastPageIndex && fullPage) {
            fullPage->addRef();
            slot = fullPage;
            return;
        }
        slot = new CodePointPage;
    }
    // The shared page must not be written to, and it already answers true for every index.
    if (dynamic_cast<FullCodePointPage*>(slot)) return;
    slot->addRange(from, to);
}

bool CodePointSet::contains(uint32_t codePoint) const {
    const CodePointPage* p = page(static_cast<int32_t>(codePoint >> pageShift));
    return p && p->contains(static_cast<int32_t>(codePoint & lowByteMask));
}

CodePointPage* CodePointSet::page(int32_t index) const {
    return index >= 0 && index < capacity() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void CodePointSet::teardown() {
    for (CodePointPage*& p : pages_)
        if (p) {
            p->free();
            p = nullptr;
        }
    pages_.clear();
    RefCountedObject::teardown();
}

} // namespace zt

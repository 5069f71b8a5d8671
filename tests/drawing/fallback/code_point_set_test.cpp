/*
 * Fills code point sets range by range and compares their contents with a plain list of ranges. A
 * set is divided into pages of 256 code points, and a page filled by a single range is represented
 * by one full page shared between sets. The tests therefore check membership, which kind of page
 * was used, and the reference count of the shared page.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/fallback/code_point_set.h"
#include "foundation/core/ref.h"

namespace zt {
namespace {

// Both ends are inclusive, so 0x100 to 0x1FF is exactly page 1.
struct Range {
    uint32_t first, last;
};

struct SetCase {
    const char* name;
    std::vector<Range> added;
    // Inclusive stretches that must be in the set; every other code point up to 0x2FFFF must not.
    std::vector<Range> expected;
    // Pages that must be the shared full page, and pages that must be ordinary pages.
    std::vector<int32_t> sharedPages;
    // A page filled in two halves belongs here: it holds all 256 code points but stays an ordinary
    // page.
    std::vector<int32_t> ownPages;
    // Capacity counts page slots. Page 5 needs 8, page 0x1D4 (468) needs 512, and a reversed range
    // leaves it at 0.
    int32_t capacity;
};

bool inside(const std::vector<Range>& ranges, uint32_t c) {
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

TEST(CodePointSet, AddsRangesByPage) {
    const SetCase cases[] = {
        // A GDI range starting at 0x20 with 95 characters.
        {"printable ASCII", {{0x20, 0x20 + 95 - 1}}, {{0x20, 0x7E}}, {}, {0}, 4},
        {"one full page", {{0x100, 0x1FF}}, {{0x100, 0x1FF}}, {1}, {}, 4},
        {"two halves", {{0x100, 0x17F}, {0x180, 0x1FF}}, {{0x100, 0x1FF}}, {}, {1}, 4},
        {"across pages", {{0xF0, 0x310}}, {{0xF0, 0x310}}, {1, 2}, {0, 3}, 4},
        {"full page then part of it", {{0x200, 0x2FF}, {0x210, 0x220}}, {{0x200, 0x2FF}}, {2}, {}, 4},
        {"beyond the basic plane", {{0x1D400, 0x1D400}}, {{0x1D400, 0x1D400}}, {}, {0x1D4}, 512},
        {"reversed range", {{0x50, 0x40}}, {}, {}, {}, 0},
        {"single page five", {{0x541, 0x541}}, {{0x541, 0x541}}, {}, {5}, 8},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = Ref<CodePointSet>::adopt(new CodePointSet);
        for (const Range& r : c.added) set->addRange(r.first, r.last);
        EXPECT_EQ(set->capacity(), c.capacity);
        for (int32_t p : c.sharedPages) EXPECT_EQ(set->page(p), sharedFullCodePointPage()) << p;
        for (int32_t p : c.ownPages) {
            ASSERT_NE(set->page(p), nullptr) << p;
            EXPECT_NE(set->page(p), sharedFullCodePointPage()) << p;
        }
        // Mismatches are counted so that a broken set reports at most four code points instead of
        // thousands.
        int32_t wrong = 0;
        for (uint32_t cp = 0; cp <= 0x2FFFF; ++cp)
            if (set->contains(cp) != inside(c.expected, cp) && ++wrong < 5) ADD_FAILURE() << std::hex << cp;
        // Beyond the last page.
        EXPECT_FALSE(set->contains(0x10FFFF));
    }
}

TEST(CodePointSet, SharedFullPageIsCountedPerSet) {
    FullCodePointPage* full = sharedFullCodePointPage();
    ASSERT_NE(full, nullptr);
    // addRef returns the new count, so subtracting 1 gives the count before the call; free then
    // drops the extra reference.
    const int32_t before = full->addRef() - 1;
    full->free();
    {
        auto a = Ref<CodePointSet>::adopt(new CodePointSet);
        auto b = Ref<CodePointSet>::adopt(new CodePointSet);
        // This fills pages 0, 1 and 2 and takes three references; b adds one for page 1, hence
        // before + 4.
        a->addRange(0, 0x2FF);
        b->addRange(0x100, 0x1FF);
        EXPECT_EQ(full->addRef() - 1, before + 4);
        full->free();
    }
    // Both sets are gone at the end of the block and must have returned their references.
    EXPECT_EQ(full->addRef() - 1, before);
    full->free();
}

} // namespace
} // namespace zt
